#include "Common/Utilities/OpenStepPlist.h"

#include <memory>
#include <type_traits>

#include "Platform/OpenStepText.h"

namespace vx {
namespace {

using platform::OpenStepValue;
using Node = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

// The reader bounds the nesting, and so this recursion.
Node nodeOf(const OpenStepValue& value) {
  switch (value.kind) {
    case OpenStepValue::Kind::text:
      return Node(plist_new_string(value.text.c_str()), &plist_free);
    case OpenStepValue::Kind::data:
      return Node(
          plist_new_data(reinterpret_cast<const char*>(value.data.data()), value.data.size()),
          &plist_free);
    case OpenStepValue::Kind::array: {
      Node array(plist_new_array(), &plist_free);
      for (const auto& item : value.items) {
        plist_array_append_item(array.get(), nodeOf(item).release());
      }
      return array;
    }
    case OpenStepValue::Kind::dictionary:
      break;
  }
  Node entries(plist_new_dict(), &plist_free);
  for (const auto& [key, entry] : value.entries) {
    plist_dict_set_item(entries.get(), key.c_str(), nodeOf(entry).release());
  }
  return entries;
}

}  // namespace

plist_t openStepPlistFromText(std::string_view text) {
  const auto read = platform::readOpenStepText(text);
  return read ? nodeOf(*read).release() : nullptr;
}

}  // namespace vx
