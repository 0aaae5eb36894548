#pragma once

#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace vx {

// Child element name to text, in document order; a later child of the same
// name replaces the earlier value.
std::map<std::string, std::string> xmlChildrenDictionary(const pugi::xml_node& element);
// One dictionary per element that the path matches ("entries/entry").
std::vector<std::map<std::string, std::string>> xmlChildrenDictionaries(
    const pugi::xpath_node_set& elements);

}  // namespace vx
