#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vx {

// The content of an upload part: a reader that fills a buffer and returns how
// many bytes it wrote (0 at the end; it throws when the source fails), and the
// number of bytes it delivers in all.
struct UploadSource {
  using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;

  Reader read;
  std::uint64_t length = 0;

  static UploadSource fromBytes(std::string bytes);
  static UploadSource fromReader(Reader reader, std::uint64_t length);
};

}  // namespace vx
