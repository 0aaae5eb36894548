#include "Common/Utilities/RMCConfig.h"

#include <charconv>
#include <optional>
#include <pugixml.hpp>

#include "Common/Utilities/Log.h"
#include "Common/Utilities/ManagedConfiguration.h"

namespace vx {
namespace {

// The element's direct text as written, blanks included.
std::string elementText(const pugi::xml_node& element) {
  std::string text;
  for (const auto& child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    }
  }
  return text;
}

// An optional sign, then digits only; none for anything else (blanks, words,
// a number too large for 64 bits).
std::optional<std::int64_t> decimalInteger(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  }
  std::int64_t number = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

ConfigValue typedValue(const std::string& key, const std::string& valueText) {
  if (!isIntegerConfigurationKey(key)) return valueText;
  // A text that is no number stays text, which the validation then refuses.
  if (auto number = decimalInteger(valueText)) return *number;
  return std::string();
}

std::optional<Setting> readSetting(const pugi::xml_node& element) {
  const pugi::xml_node keyElement = element.child("key");
  const pugi::xml_node valueElement = element.child("value");
  if (!keyElement || !valueElement) {
    logWarning("key or value element missing for setting when parsing RMC XML. Setting ignored.");
    return std::nullopt;
  }
  const std::string key = elementText(keyElement);
  const std::string valueText = elementText(valueElement);
  const pugi::xml_node defaultElement = element.child("default");
  const bool isDefault = defaultElement && elementText(defaultElement) == "1";
  if (!isRemotelyConfigurable(key)) {
    logWarning("Setting " + key + " is not configurable via RMC. Ignoring.");
    return std::nullopt;
  }
  const ConfigValue value = typedValue(key, valueText);
  if (!isValidConfigValue(key, value)) {
    logWarning("Setting " + key + " has invalid value '" + valueText + "'. Ignoring");
    return std::nullopt;
  }
  auto mapped = configSetting(key, value);
  if (!mapped) {
    logWarning("Setting with key " + key + " and value " + valueText +
               " not recognized when parsing RMC XML. Ignored.");
    return std::nullopt;
  }
  Setting setting;
  setting.set_key(mapped->first);
  setting.set_value(mapped->second);
  setting.set_overridden(!isDefault);
  setting.set_fromdefault(true);
  setting.set_fromrmc(true);
  return setting;
}

// The document's list of settings; none when the document is not read whole.
// The reader keeps what it parsed before an error, and a setting cut before
// its <default> would then be taken as enforced over the user's own value.
pugi::xml_node settingList(pugi::xml_document& document, const std::string& xml) {
  // Blank-only texts are kept: a value is taken exactly as written.
  const pugi::xml_parse_result parsed = document.load_buffer(
      xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  if (!parsed) return {};
  const pugi::xml_node root = document.document_element();
  return std::string_view(root.name()) == "xml" ? root.child("vaultrixdesktopmac")
                                                : pugi::xml_node();
}

}  // namespace

std::vector<Setting> RMCConfig::parseSettingsFromXml(const std::string& xml) {
  pugi::xml_document document;
  const pugi::xml_node list = settingList(document, xml);
  if (!list) {
    logError(
        "Invalid XML document: Could not find the expected \"vaultrixdesktopmac\" root XML "
        "element when parsing RMC XML.");
    return {};
  }
  std::vector<Setting> settings;
  for (const pugi::xml_node& element : list.children()) {
    if (element.type() != pugi::node_element) continue;
    if (std::string_view(element.name()) != "setting") {
      logWarning(std::string("Unknown child element name ") + element.name() +
                 " when parsing RMC XML");
      continue;
    }
    if (auto setting = readSetting(element)) settings.push_back(std::move(*setting));
  }
  return settings;
}

}  // namespace vx
