#pragma once

#include <string>

#include "stelvo_domains.pb.h"

namespace vx::test {

// A Domain with every field set, its name made from its id.
inline Domain sampleDomain(const std::string& id, Domain::DomainState state, double created) {
  Domain d;
  d.set_id(id);
  d.set_name("name-" + id);
  d.set_state(state);
  d.set_created(created);
  return d;
}

}  // namespace vx::test
