/*
 * Tests a version against comma-separated comparisons that must all hold. serverVersionMatches()
 * cuts out each piece and strips its whitespace, parseVersionConstraint() splits it, and holds()
 * applies the operator to the order found by compareVersions().
 */
#include "Backend/AutoUpdate/VersionConstraint.h"

#include <array>

#include "Backend/AutoUpdate/VersionComparison.h"
#include "Common/Utilities/UnicodeWhitespace.h"

namespace vx {
namespace {

bool holds(std::string_view op, VersionOrder order) {
  if (op == "==") return order == VersionOrder::same;
  if (op == "!=") return order != VersionOrder::same;
  if (op == ">=") return order != VersionOrder::lower;
  if (op == "<=") return order != VersionOrder::higher;
  if (op == ">") return order == VersionOrder::higher;
  // What remains is "<", the one other operator that parseVersionConstraint() returns.
  return order == VersionOrder::lower;
}

}  // namespace

std::pair<std::string, std::string> parseVersionConstraint(std::string_view comparison) {
  constexpr std::array<std::string_view, 4> twoCharacterOperators{"<=", ">=", "==", "!="};
  // These must be tried before the single characters, or ">=2" would split into ">" and "=2".
  for (std::string_view op : twoCharacterOperators) {
    if (comparison.starts_with(op)) {
      return {std::string(op), std::string(comparison.substr(op.size()))};
    }
  }
  if (comparison.starts_with('<') || comparison.starts_with('>')) {
    return {std::string(comparison.substr(0, 1)), std::string(comparison.substr(1))};
  }
  return {"==", std::string(comparison)};
}

bool serverVersionMatches(std::string_view constraint, std::string_view version) {
  if (version.empty() || constraint.empty()) return false;
  std::size_t start = 0;
  while (start <= constraint.size()) {
    std::size_t comma = constraint.find(',', start);
    if (comma == std::string_view::npos) comma = constraint.size();
    const std::string piece =
        removingWhitespaceAndNewlines(constraint.substr(start, comma - start));
    start = comma + 1;
    // A trailing comma is harmless: ">=1.0," means the same as ">=1.0".
    if (piece.empty()) continue;
    const auto [op, pieceVersion] = parseVersionConstraint(piece);
    if (pieceVersion.empty()) return false;
    // With ">=2.1, <3", version 2.10 is higher than 2.1 and lower than 3, so both hold.
    if (!holds(op, compareVersions(version, pieceVersion))) return false;
  }
  return true;
}

}  // namespace vx
