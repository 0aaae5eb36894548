#pragma once

#include <pugixml.hpp>
#include <string>

#include "Common/Utilities/Log.h"

namespace vx {

// The element as XML text, the way the server sent it, on one line.
std::string xmlDescription(const pugi::xml_node& element);

}  // namespace vx

#define logDebugWithXml(prefix, element) \
  logDebug(std::string(prefix) + ::vx::xmlDescription(element))
#define logErrorWithXml(prefix, error) logError(std::string(prefix) + ::vx::errorDescription(error))
