#include "Common/Server/XmlLookup.h"

#include "Common/Server/ReplyText.h"

namespace vx {
namespace {

std::string joined(const std::string& path, std::string_view name) {
  return path.empty() ? std::string(name) : path + "/" + std::string(name);
}

bool isNamedElement(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && name == node.name();
}

}  // namespace

XmlLookup::XmlLookup(const pugi::xml_node& root) : node_(root) {
  if (!root) problem_ = XmlReadError::Problem::missing;
}

XmlLookup::XmlLookup(pugi::xml_node node, std::string path,
                     std::optional<XmlReadError::Problem> problem)
    : node_(node), path_(std::move(path)), problem_(problem) {}

XmlLookup XmlLookup::operator[](std::string_view name) const {
  // An unresolved path stays at the step that failed.
  if (problem_) return *this;
  pugi::xml_node found;
  for (const pugi::xml_node& child : node_.children()) {
    if (!isNamedElement(child, name)) continue;
    if (found) return XmlLookup({}, joined(path_, name), XmlReadError::Problem::repeated);
    found = child;
  }
  if (!found) return XmlLookup({}, joined(path_, name), XmlReadError::Problem::missing);
  return XmlLookup(found, joined(path_, name), std::nullopt);
}

std::vector<XmlLookup> XmlLookup::all(std::string_view name) const {
  std::vector<XmlLookup> entries;
  if (problem_) return entries;
  for (const pugi::xml_node& child : node_.children()) {
    if (!isNamedElement(child, name)) continue;
    std::string path = joined(path_, name) + "[" + std::to_string(entries.size()) + "]";
    entries.push_back(XmlLookup(child, std::move(path), std::nullopt));
  }
  return entries;
}

void XmlLookup::fail() const {
  throw XmlReadError(problem_.value_or(XmlReadError::Problem::missing), path_);
}

const pugi::xml_node& XmlLookup::element() const {
  if (problem_) fail();
  return node_;
}

const XmlLookup& XmlLookup::required() const {
  if (problem_) fail();
  return *this;
}

std::string XmlLookup::ownText(const pugi::xml_node& element) {
  std::string text;
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    }
  }
  return text;
}

std::string XmlLookup::text() const {
  return ownText(element());
}

std::optional<std::string> XmlLookup::optionalText() const {
  if (isMissing()) return std::nullopt;
  return text();
}

std::optional<std::string> XmlLookup::textIfSingle() const {
  if (problem_) return std::nullopt;
  return ownText(node_);
}

std::int64_t XmlLookup::int64() const {
  auto value = replytext::parseSignedDecimal(text());
  if (!value) throw XmlReadError(XmlReadError::Problem::notConverted, path_, "Int64");
  return *value;
}

std::optional<std::int64_t> XmlLookup::optionalInt64() const {
  if (isMissing()) return std::nullopt;
  return int64();
}

bool XmlLookup::truthOf(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i == text.size()) return false;
  const char first = text[i];
  return first == 'Y' || first == 'y' || first == 'T' || first == 't' ||
         (first >= '1' && first <= '9');
}

bool XmlLookup::boolean() const {
  const std::string value = text();
  if (value.empty()) throw XmlReadError(XmlReadError::Problem::empty, path_);
  return truthOf(value);
}

std::optional<bool> XmlLookup::optionalBool() const {
  if (isMissing()) return std::nullopt;
  return boolean();
}

}  // namespace vx
