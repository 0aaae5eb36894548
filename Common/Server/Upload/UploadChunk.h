#pragma once

#include <cstdint>
#include <optional>

namespace vx {

// One request's share of an upload: the bytes from `offset` to `end`.
struct UploadChunk {
  // The size of a chunk that the server takes in one request.
  static constexpr std::uint64_t defaultSize = 20 * 1024 * 1024;

  std::uint64_t offset = 0;
  std::uint64_t end = 0;
  std::uint64_t length = 0;
  bool complete = false;

  // The chunk that starts at `offset`; none when the offset lies beyond the
  // file's end. Sizes near the 64-bit limit never wrap around.
  static std::optional<UploadChunk> at(std::uint64_t offset, std::uint64_t fileSize,
                                       std::uint64_t chunkSize = defaultSize) {
    if (offset > fileSize || chunkSize == 0) return std::nullopt;
    UploadChunk chunk;
    chunk.offset = offset;
    const std::uint64_t left = fileSize - offset;
    chunk.length = left < chunkSize ? left : chunkSize;
    chunk.end = offset + chunk.length;
    chunk.complete = left <= chunkSize;
    return chunk;
  }
};

}  // namespace vx
