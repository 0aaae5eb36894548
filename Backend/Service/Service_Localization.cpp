/*
 * Looks up a text in the language that a domain's settings choose. The language selects an lproj
 * folder of the main bundle, and wherever that folder cannot be used the main bundle itself
 * answers.
 */
#include <algorithm>
#include <cctype>

#include "Backend/Service/Service.h"
#include "Platform/Bundle.h"

namespace vx {

namespace {

// The setting comes from outside and names a resource folder: only a plain
// language tag may.
bool isPlainLanguageTag(const std::string& language) {
  // "pt-BR" passes, while "../x" fails at its first dot and an empty value fails as well. The cast
  // is needed because isalnum is undefined for negative char values.
  return !language.empty() && std::all_of(language.begin(), language.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

platform::Bundle bundleFor(const std::string& language) {
  auto main = platform::Bundle::main();
  if (!isPlainLanguageTag(language)) return main;
  const auto resource = main.pathForResource(language, "lproj");
  if (!resource) return main;
  auto localized = platform::Bundle::open(*resource);
  return localized ? *localized : main;
}

}  // namespace

boost::asio::awaitable<std::string> Service::localizedString(Domain domain, std::string key) {
  auto read = getSettingValues(domain, false);
  const auto values = co_await std::move(read);
  const auto language = values.find(Setting::UI_LANGUAGE);
  // A domain without a stored language gets the development localization, through the same folder
  // lookup.
  const auto bundle = bundleFor(language == values.end() ? platform::Bundle::developmentLocalization
                                                         : language->second);
  co_return bundle.localizedString(key, "", "");
}

}  // namespace vx
