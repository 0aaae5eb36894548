#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>

namespace vx {

// An object that decides for itself when it equals another and what its hash
// value is, as the platform's objects do (a File Provider testing operation,
// for instance), rather than by its address.
template <class T>
concept SelfComparingObject = requires(const T& object, const T& other) {
  { object.isEqual(other) } -> std::convertible_to<bool>;
  { object.hash() } -> std::convertible_to<std::size_t>;
};

// Lets such an object serve as a dictionary key: two wrappers are one key
// when the wrapped objects report equality, whatever their addresses.
template <SelfComparingObject T>
struct HashableNSObject {
  std::shared_ptr<const T> value;

  friend bool operator==(const HashableNSObject& left, const HashableNSObject& right) {
    if (!left.value || !right.value) {
      return left.value == right.value;
    }
    return left.value->isEqual(*right.value);
  }
};

}  // namespace vx

template <class T>
struct std::hash<vx::HashableNSObject<T>> {
  std::size_t operator()(const vx::HashableNSObject<T>& key) const {
    return key.value ? std::hash<std::size_t>()(key.value->hash()) : 0;
  }
};
