#include "rpc/DomainKey.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx {
namespace {

// The encoding of what the schema does not name: what is left with every
// named field cleared. The generated code writes it without reflection.
std::string unknownFieldBytes(const Domain& domain) {
  Domain rest = domain;
  rest.clear_id();
  rest.clear_name();
  rest.clear_state();
  rest.clear_created();
  return rest.SerializeAsString();
}

void mix(std::uint64_t& state, std::uint64_t value) {
  state ^= value + 0x9e3779b97f4a7c15ULL + (state << 12) + (state >> 4);
}

}  // namespace

bool DomainEqual::operator()(const Domain& a, const Domain& b) const {
  // A NaN creation time equals nothing, and -0.0 equals 0.0, as doubles compare.
  return a.id() == b.id() && a.name() == b.name() && a.state() == b.state() &&
         a.created() == b.created() && unknownFieldBytes(a) == unknownFieldBytes(b);
}

std::size_t DomainHash::operator()(const Domain& domain) const {
  std::uint64_t state = 0;
  mix(state, std::hash<std::string_view>{}(domain.id()));
  mix(state, std::hash<std::string_view>{}(domain.name()));
  mix(state, static_cast<std::uint64_t>(domain.state()));
  // -0.0 must hash as 0.0 does; a NaN equals nothing, so any bits do.
  const double created = domain.created();
  mix(state, created == 0.0 ? std::uint64_t{0} : std::bit_cast<std::uint64_t>(created));
  mix(state, std::hash<std::string>{}(unknownFieldBytes(domain)));
  return static_cast<std::size_t>(state);
}

}  // namespace vx
