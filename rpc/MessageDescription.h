#pragma once

#include <google/protobuf/message.h>

#include <string>

namespace vx {

// What a log line may show of a message: its type name and nothing of its
// fields, since settings, cookies and two-factor tokens travel in them.
std::string debugDescription(const google::protobuf::Message& message);

}  // namespace vx
