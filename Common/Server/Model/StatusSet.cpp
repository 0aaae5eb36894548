#include "Common/Server/Model/StatusSet.h"

#include "Common/Server/ReplyText.h"

namespace vx {
namespace {

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const auto end = text.find(separator);
    const auto piece = text.substr(0, end);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return pieces;
}

}  // namespace

StatusSet StatusSet::parse(std::string_view wire) {
  StatusSet set;
  for (const auto piece : nonEmptyPieces(wire, ';')) {
    const auto parts = nonEmptyPieces(piece, ',');
    if (parts.size() != 2) continue;
    set.items.push_back(
        StatusSetItem{std::string(parts[0]), replytext::parseSignedDecimal(parts[1]).value_or(-1)});
  }
  return set;
}

std::string StatusSet::description() const {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ";";
    text += item.description();
  }
  return text;
}

}  // namespace vx
