#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/AutoUpdate/JsonFields.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Utilities/Constants.h"
#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"

namespace vx {

namespace {

// The ES client writes a record of three keys; anything far longer is no
// such record, and a device in the file's place would be read for ever.
constexpr std::size_t kMaxResultBytes = std::size_t{1} << 20;

// Opened without waiting, so that a named pipe in the file's place, with no
// writer, reads as empty instead of holding the start-up step for ever.
std::string resultFileContents(const std::filesystem::path& path) {
  platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    throw std::system_error(errno, std::generic_category(), "Opening " + path.string());
  }
  return platform::fileContents(fd.get(), path, kMaxResultBytes);
}

}  // namespace

std::filesystem::path Autoupdate::resultFilePath() {
  auto container = Constants::appGroupContainerURL();
  if (!container) throw CustomError("No AppDir");
  return *container / "autoupdateResult.json";
}

std::optional<AutoupdateResult> Autoupdate::readAutoupdateResult() {
  const std::filesystem::path path = resultFilePath();
  std::error_code missing;
  if (!std::filesystem::exists(path, missing) && !missing) return std::nullopt;
  const std::string bytes = resultFileContents(path);
  return AutoupdateResult::fromJson(JsonFields::parse(bytes, "Update result"));
}

void Autoupdate::removeAutoupdateResult() {
  const std::filesystem::path path = resultFilePath();
  if (::unlink(path.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "Removing " + path.string());
  }
}

}  // namespace vx
