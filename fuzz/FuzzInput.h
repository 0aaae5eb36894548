#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vx::fuzz {

// The bytes libFuzzer hands over, as the text a parser of outside input reads.
inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// An input whose first byte picks one of several readers and whose other
// bytes are what that reader gets.
struct SelectedInput {
  std::uint8_t selector = 0;
  std::string_view rest;
};

inline std::optional<SelectedInput> selectedInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::nullopt;
  return SelectedInput{data[0], textOf(data + 1, size - 1)};
}

// Runs one read of outside input. The typed failures a reader throws for bad
// input are its answer; a logic error (an index or a length beyond what the
// text holds) means it trusted the input, which is a finding and stops the run.
template <class Read>
void readRefusalsAllowed(Read&& read) {
  try {
    read();
  } catch (const std::logic_error& error) {
    std::fprintf(stderr, "reader trusted its input: %s\n", error.what());
    std::abort();
  } catch (const std::exception&) {
  }
}

}  // namespace vx::fuzz
