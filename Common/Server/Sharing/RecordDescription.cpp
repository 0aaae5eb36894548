#include "Common/Server/Sharing/RecordDescription.h"

namespace vx {
namespace {

constexpr const char* kAbsent = "none";

std::string quoted(const std::string& value) {
  return "\"" + value + "\"";
}

}  // namespace

RecordDescription::RecordDescription(std::string_view type) : text_(std::string(type) + "(") {}

RecordDescription& RecordDescription::field(std::string_view name, const std::string& value) {
  if (!first_) text_ += ", ";
  first_ = false;
  text_.append(name);
  text_ += ": " + value;
  return *this;
}

RecordDescription& RecordDescription::text(std::string_view name, const std::string& value) {
  return field(name, quoted(value));
}

RecordDescription& RecordDescription::text(std::string_view name,
                                           const std::optional<std::string>& value) {
  return field(name, value ? quoted(*value) : kAbsent);
}

RecordDescription& RecordDescription::number(std::string_view name, std::int64_t value) {
  return field(name, std::to_string(value));
}

RecordDescription& RecordDescription::number(std::string_view name,
                                             const std::optional<std::int64_t>& value) {
  return field(name, value ? std::to_string(*value) : kAbsent);
}

RecordDescription& RecordDescription::flag(std::string_view name, bool value) {
  return field(name, value ? "true" : "false");
}

RecordDescription& RecordDescription::flag(std::string_view name,
                                           const std::optional<bool>& value) {
  return field(name, value ? (*value ? "true" : "false") : kAbsent);
}

RecordDescription& RecordDescription::raw(std::string_view name, const std::string& description) {
  return field(name, description);
}

}  // namespace vx
