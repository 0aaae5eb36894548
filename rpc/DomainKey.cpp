#include "rpc/DomainKey.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "rpc/ValueHasher.h"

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

}  // namespace

bool DomainEqual::operator()(const Domain& a, const Domain& b) const {
  // A NaN creation time equals nothing, and -0.0 equals 0.0, as doubles compare.
  return a.id() == b.id() && a.name() == b.name() && a.state() == b.state() &&
         a.created() == b.created() && unknownFieldBytes(a) == unknownFieldBytes(b);
}

std::size_t DomainHash::operator()(const Domain& domain) const {
  ValueHasher hasher;
  hasher.add(std::string_view(domain.id()));
  hasher.add(std::string_view(domain.name()));
  hasher.add(static_cast<std::uint64_t>(domain.state()));
  hasher.add(domain.created());
  hasher.add(std::string_view(unknownFieldBytes(domain)));
  return static_cast<std::size_t>(hasher.value());
}

}  // namespace vx
