#include <boost/url/parse.hpp>

#include "Common/Server/ImageFolder.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"

namespace vx {
namespace {

struct ImageKind {
  const char* fileName;
  const char* logName;
};

constexpr ImageKind profileImage{"profileImg.png", "profile image"};
constexpr ImageKind brandImageLight{"brandImgLight.png", "brand image"};
constexpr ImageKind brandImageDark{"brandImgDark.png", "brand image"};

boost::asio::awaitable<std::filesystem::path> downloadImage(const VaultrixREST& client,
                                                            VaultrixTargets target,
                                                            ImageKind kind) {
  const auto file = client.applicationImageDirectory() / kind.fileName;
  std::optional<HttpResponse> response;
  std::exception_ptr failure;
  try {
    response.emplace(co_await client.send(std::move(target)));
  } catch (const HttpError& error) {
    VaultrixREST::logRequestError(error);
    failure = error.isCancelled() ? std::make_exception_ptr(error)
                                  : VaultrixREST::errorFromResponse(error);
  }
  if (failure) std::rethrow_exception(failure);
  try {
    imagefolder::replaceFile(file, response->body);
  } catch (const std::system_error&) {
    logInfo(std::string("Problem with saving ") + kind.logName + " to " + file.string());
    throw;
  }
  logInfo(std::string("Successfully downloaded ") + kind.logName + " to " + file.string());
  co_return file;
}

}  // namespace

std::filesystem::path VaultrixREST::applicationImageDirectory() const {
  const auto container = Constants::appGroupContainerURL();
  if (!container) throw CustomError("No AppDir");
  const auto url = boost::urls::parse_uri(serverI.url);
  if (!url || url->host().empty()) throw CustomError("No server host for the image folder");
  const auto directory = imagefolder::folderPath(*container, url->host(), serverI.userName);
  if (!std::filesystem::exists(directory)) std::filesystem::create_directories(directory);
  return directory;
}

boost::asio::awaitable<std::filesystem::path> VaultrixREST::downloadProfileImage() {
  VaultrixTargets target = VaultrixTargets::getprofileimage(serverI.userName);
  co_return co_await downloadImage(*this, std::move(target), profileImage);
}

boost::asio::awaitable<std::filesystem::path> VaultrixREST::downloadBrandImage(std::string type) {
  const bool dark = type == "maindark";
  VaultrixTargets target = VaultrixTargets::getcustomimage(dark ? "maindark" : "main");
  co_return co_await downloadImage(*this, std::move(target),
                                   dark ? brandImageDark : brandImageLight);
}

}  // namespace vx
