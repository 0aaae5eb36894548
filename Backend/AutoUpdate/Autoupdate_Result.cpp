#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Backend/AutoUpdate/Autoupdate.h"
#include "Backend/AutoUpdate/JsonFields.h"
#include "Common/Server/Errors/CustomError.h"
#include "Common/Utilities/Constants.h"
#include "Platform/FileContents.h"

namespace vx {

std::filesystem::path Autoupdate::resultFilePath() {
  auto container = Constants::appGroupContainerURL();
  if (!container) throw CustomError("No AppDir");
  return *container / "autoupdateResult.json";
}

std::optional<AutoupdateResult> Autoupdate::readAutoupdateResult() {
  const std::filesystem::path path = resultFilePath();
  std::error_code missing;
  if (!std::filesystem::exists(path, missing) && !missing) return std::nullopt;
  const std::string bytes = platform::fileContents(path);
  return AutoupdateResult::fromJson(JsonFields::parse(bytes, "Update result"));
}

void Autoupdate::removeAutoupdateResult() {
  const std::filesystem::path path = resultFilePath();
  if (::unlink(path.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "Removing " + path.string());
  }
}

}  // namespace vx
