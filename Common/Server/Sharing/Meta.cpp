/*
 * Renders a Meta as text, the message first and then the error.
 */
#include "Common/Server/Sharing/Meta.h"

#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {

std::string Meta::description() const {
  return RecordDescription("Meta").text("message", message).text("error", error).str();
}

}  // namespace vx
