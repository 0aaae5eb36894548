#pragma once

#include <google/protobuf/message.h>

#include <cstddef>

namespace vx {

// Value equality of two messages as the clients' schema defines it: fields in
// field-number order (an absent sub-message or optional field equals only an
// absent one, doubles compare numerically so a NaN equals nothing and 0.0
// equals -0.0, enums by number, repeated fields element by element), then the
// unknown fields byte for byte. Messages of different types are unequal.
// protobuf's own comparison works on the encoding, which writes -0.0 and so
// would split values that are equal.
bool messagesEqual(const google::protobuf::Message& a, const google::protobuf::Message& b);

// A hash that agrees with messagesEqual: it covers what the encoding writes,
// with -0.0 taken as the default it equals. Only for use inside the process.
std::size_t messageHash(const google::protobuf::Message& message);

// For unordered containers keyed by a message, such as the per-Domain
// registries.
struct MessageEqual {
  bool operator()(const google::protobuf::Message& a, const google::protobuf::Message& b) const {
    return messagesEqual(a, b);
  }
};

struct MessageHash {
  std::size_t operator()(const google::protobuf::Message& message) const {
    return messageHash(message);
  }
};

}  // namespace vx
