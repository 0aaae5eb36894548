/*
 * Puts the ping identifier, unescaped, between quotes in a one-line text.
 */
#include "Common/Server/WebSocket/PushResponseData.h"

namespace vx {

std::string PushResponseData::description() const {
  return "PushResponseData(pingid: \"" + pingid + "\")";
}

}  // namespace vx
