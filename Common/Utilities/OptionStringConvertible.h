#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace vx {

// A set of single-bit flags over an unsigned integer, used as `Derived`.
template <class Derived, std::unsigned_integral Raw>
struct OptionSet {
  using RawValue = Raw;

  Raw rawValue = 0;

  constexpr OptionSet() = default;
  constexpr explicit OptionSet(Raw raw) : rawValue(raw) {}

  constexpr bool isEmpty() const { return rawValue == 0; }
  // True when every bit of `flags` is set.
  constexpr bool contains(Derived flags) const {
    return (rawValue & flags.rawValue) == flags.rawValue;
  }
  constexpr bool intersects(Derived flags) const { return (rawValue & flags.rawValue) != 0; }
  constexpr void insert(Derived flags) { rawValue |= flags.rawValue; }
  constexpr void remove(Derived flags) { rawValue &= static_cast<Raw>(~flags.rawValue); }

  friend constexpr Derived operator|(Derived left, Derived right) {
    return Derived(static_cast<Raw>(left.rawValue | right.rawValue));
  }
  friend constexpr Derived operator&(Derived left, Derived right) {
    return Derived(static_cast<Raw>(left.rawValue & right.rawValue));
  }
  friend constexpr bool operator==(Derived left, Derived right) {
    return left.rawValue == right.rawValue;
  }
};

// An option set with a printing table: `T::flagNames()` yields (flag, name) pairs in
// printing order.
template <class T>
concept OptionStringConvertible = requires {
  {T::flagNames()};
};

// The names of the table entries that share a bit with `value`, joined with ","; "None"
// when there is none. Bits that no entry covers are not printed.
template <OptionStringConvertible T>
std::string optionDescription(const T& value) {
  std::string description;
  for (const auto& [flag, name] : T::flagNames()) {
    if (!value.intersects(flag)) continue;
    if (!description.empty()) description += ',';
    description += name;
  }
  return description.empty() ? std::string("None") : description;
}

}  // namespace vx
