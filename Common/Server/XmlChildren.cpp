#include "Common/Server/XmlChildren.h"

namespace vx {

std::map<std::string, std::string> xmlChildrenDictionary(const pugi::xml_node& element) {
  std::map<std::string, std::string> children;
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    children[child.name()] = child.text().get();
  }
  return children;
}

std::vector<std::map<std::string, std::string>> xmlChildrenDictionaries(
    const pugi::xpath_node_set& elements) {
  std::vector<std::map<std::string, std::string>> dictionaries;
  for (const pugi::xpath_node& element : elements) {
    dictionaries.push_back(xmlChildrenDictionary(element.node()));
  }
  return dictionaries;
}

}  // namespace vx
