/*
 * Reads a message's full type name from its descriptor.
 */
#include "rpc/MessageDescription.h"

namespace vx {

std::string debugDescription(const google::protobuf::Message& message) {
  return message.GetDescriptor()->full_name();
}

}  // namespace vx
