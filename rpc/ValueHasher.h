#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vx {

// Folds field values into one hash that agrees with the schema's value
// equality (MessageEquality, DomainKey). Only for use inside the process.
class ValueHasher {
 public:
  void add(std::uint64_t value) {
    // The 64-bit mix of boost::hash_combine.
    state_ ^= value + 0x9e3779b97f4a7c15ULL + (state_ << 12) + (state_ >> 4);
  }
  void add(std::string_view bytes) { add(std::hash<std::string_view>{}(bytes)); }
  void add(double value) {
    // -0.0 equals 0.0 and must hash alike; a NaN equals nothing, so any bits do.
    add(value == 0.0 ? std::uint64_t{0} : std::bit_cast<std::uint64_t>(value));
  }
  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace vx
