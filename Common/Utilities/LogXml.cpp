/*
 * Prints an XML element without added indentation or line breaks; a null handle gives fixed text.
 */
#include "Common/Utilities/LogXml.h"

#include <sstream>

namespace vx {

std::string xmlDescription(const pugi::xml_node& element) {
  if (!element) return "(no element)";
  std::ostringstream text;
  element.print(text, "", pugi::format_raw);
  return text.str();
}

}  // namespace vx
