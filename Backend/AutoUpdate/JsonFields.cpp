/*
 * Reads typed values out of a parsed JSON object and turns each mismatch into a JsonFieldError.
 * The typed readers fetch the entry, test its JSON type and only then convert, so the JSON
 * library's own conversions between types never come into play.
 */
#include "Backend/AutoUpdate/JsonFields.h"

#include <nlohmann/json.hpp>

#include "Backend/AutoUpdate/NumericDate.h"

namespace vx {

// Only a reference to the object is kept, so the object must outlive the reader. Testing the type
// here gives a non-object its own message; otherwise a lookup in it would merely report a missing
// key.
JsonFields::JsonFields(const nlohmann::json& object, std::string what)
    : object_(object), what_(std::move(what)) {
  if (!object_.is_object()) {
    throw JsonFieldError(what_ + ": no JSON object but " + std::string(object_.type_name()));
  }
}

nlohmann::json JsonFields::parse(std::string_view bytes, const std::string& what) {
  try {
    return nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::exception& error) {
    throw JsonFieldError(what + ": no JSON: " + error.what());
  }
}

const nlohmann::json& JsonFields::value(const char* key) const {
  auto found = object_.find(key);
  // fail never returns, so the dereference below is reached only with an entry found.
  if (found == object_.end()) fail(key, "is missing");
  return *found;
}

void JsonFields::fail(const char* key, const std::string& problem) const {
  throw JsonFieldError(what_ + ": key \"" + key + "\" " + problem);
}

std::string JsonFields::text(const char* key) const {
  const auto& found = value(key);
  if (!found.is_string()) fail(key, "is no string but " + std::string(found.type_name()));
  return found.get<std::string>();
}

bool JsonFields::boolean(const char* key) const {
  const auto& found = value(key);
  if (!found.is_boolean()) fail(key, "is no boolean but " + std::string(found.type_name()));
  return found.get<bool>();
}

// Takes integers as well as fractions; integers beyond 2^53 may be rounded.
double JsonFields::number(const char* key) const {
  const auto& found = value(key);
  if (!found.is_number()) fail(key, "is no number but " + std::string(found.type_name()));
  return found.get<double>();
}

// An empty array gives an empty list, which is distinct from no list. A single entry that is no
// string fails the whole field.
std::optional<std::vector<std::string>> JsonFields::optionalTexts(const char* key) const {
  auto found = object_.find(key);
  if (found == object_.end() || found->is_null()) return std::nullopt;
  if (!found->is_array()) fail(key, "is no array but " + std::string(found->type_name()));
  std::vector<std::string> texts;
  for (const auto& entry : *found) {
    if (!entry.is_string()) fail(key, "holds " + std::string(entry.type_name()) + ", no string");
    texts.push_back(entry.get<std::string>());
  }
  return texts;
}

}  // namespace vx
