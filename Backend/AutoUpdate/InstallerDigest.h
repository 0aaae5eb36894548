#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <string_view>

#include "Platform/FileDigest.h"

namespace vx {

// The SHA-256 test of a downloaded installer against its claim.
class InstallerDigest {
 public:
  // The digest of the whole file, computed on the update file thread.
  static boost::asio::awaitable<platform::Sha256Digest> ofFile(std::filesystem::path file);
  // Whether `claimed` (64 hexadecimal digits, either case) names `digest`;
  // any other text is a mismatch.
  static bool matches(std::string_view claimed, const platform::Sha256Digest& digest);
};

}  // namespace vx
