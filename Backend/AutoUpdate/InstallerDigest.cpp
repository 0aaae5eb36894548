/*
 * Hashes a downloaded installer away from the calling coroutine's executor and compares the result
 * with the hexadecimal text claimed for it.
 */
#include "Backend/AutoUpdate/InstallerDigest.h"

#include "Backend/AutoUpdate/UpdateFileThread.h"
#include "Platform/Executors.h"

namespace vx {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

boost::asio::awaitable<platform::Sha256Digest> InstallerDigest::ofFile(std::filesystem::path file) {
  // The task owns its copy of the path, so it depends on nothing in the caller.
  auto compute = [file = std::move(file)] {
    return platform::sha256OfFile(file);
  };
  boost::asio::any_io_executor executor = updateFileThread();
  auto digest = platform::runOn(executor, std::move(compute));
  co_return co_await std::move(digest);
}

bool InstallerDigest::matches(std::string_view claimed, const platform::Sha256Digest& digest) {
  // The length test comes first because the loop reads two characters per digest byte.
  if (claimed.size() != 2 * digest.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = hexValue(claimed[2 * i]);
    const int low = hexValue(claimed[2 * i + 1]);
    // For example, "a0" gives 10 and 0, joined to 160, which must equal the byte.
    if (high < 0 || low < 0 || ((high << 4) | low) != digest[i]) return false;
  }
  return true;
}

}  // namespace vx
