#pragma once

#include <cstddef>

#include "stelvo_domains.pb.h"

namespace vx {

// A Domain as the key of a per-Domain registry: the value equality and hash of
// messagesEqual and messageHash, read through the generated accessors. Those
// read through reflection, whose first use builds the schema's descriptors:
// memory and code that a backend would otherwise never touch.
struct DomainEqual {
  bool operator()(const Domain& a, const Domain& b) const;
};

struct DomainHash {
  std::size_t operator()(const Domain& domain) const;
};

}  // namespace vx
