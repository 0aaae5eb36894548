#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "Common/Server/Errors/RetryableStatusTable.h"
#include "Common/Server/Errors/VaultrixErrors.h"
#include "Common/Server/Http/CancelHolder.h"
#include "Common/Server/Http/MimeType.h"
#include "Common/Server/SecretRedactor.h"
#include "Common/Server/VaultrixREST.h"
#include "Common/Utilities/Constants.h"
#include "Common/Utilities/Log.h"
#include "Platform/Executors.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Utf8.h"

namespace vx {
namespace {

// The encoder never takes more than this from the file at once, so a chunk
// is streamed, never held in memory.
constexpr std::size_t readBufferSize = 256 * 1024;
constexpr const char* lockedByPrefix = "Upload is not allowed because path is locked by ";

std::string sanitizedFileName(const std::string& name) {
  std::string sanitized = name;
  for (auto& c : sanitized) {
    if (Constants::invalidFileNameCharacters().find(c) != std::string::npos) c = '_';
  }
  return sanitized;
}

// The request is cancelled through the progress object, whose handler holds
// this weakly: once the request is done nothing is left to cancel.
// A file that ended early or could not be read fails the chunk, whatever the
// server answered: a shortened file never counts as uploaded.
std::exception_ptr streamFailure(FileInputStream& stream, const std::string& name) {
  if (stream.endedBeforeLength()) {
    return std::make_exception_ptr(
        CustomError("File " + name + " ended before its declared length"));
  }
  if (const auto error = stream.streamError()) {
    return std::make_exception_ptr(std::system_error(*error, "Error reading from file " + name));
  }
  return nullptr;
}

ServerError badRequestFailure(const HttpResponse& response) {
  const std::string& body = response.body;
  if (!platform::isValidUtf8(body)) {
    logDebug("Assuming session error");
    return ServerError::RetryableError("");
  }
  const std::string code = VaultrixErrors::getErrorFromMessage(body);
  const auto& catalogue = VaultrixErrors::catalogue();
  if (code == catalogue.PRECONDITION_CHECK_FAILED.errorCode ||
      code == catalogue.CANNOT_UPLOAD_FILE.errorCode) {
    return ServerError::FileDoesNotExistOnServer();
  }
  if (code == catalogue.FILE_CANNOT_BE_OVERWRITTEN.errorCode ||
      body == "Another item exists with the same name") {
    return ServerError::ConflictFilePresentOnServerWithDifferentData();
  }
  if (code == catalogue.CANNOT_UPLOAD_INSUFFICIENT_QUOTA.errorCode) {
    return ServerError::InsufficientQuota("Status Code: " + std::to_string(response.statusCode) +
                                          ", Data Length: " + std::to_string(body.size()));
  }
  if (code == catalogue.CANNOT_UPLOAD_TO_NON_EXISTENT_FOLDER.errorCode) {
    return ServerError::UploadFailedToNonExistentFolder("");
  }
  if (body.rfind(lockedByPrefix, 0) == 0) {
    return ServerError::LockedByUser(body.substr(std::string_view(lockedByPrefix).size()));
  }
  if (body.find("Upload is not allowed") != std::string::npos) {
    return ServerError::NoRightsToUpload(body);
  }
  if (body == "Failed: Upload") return ServerError::GenericErrorFailedUploadFile();
  return ServerError::RetryableError(retryableStatusText(400));
}

std::exception_ptr uploadFailure(const HttpError& error, const std::string& name) {
  VaultrixREST::logRequestError(error);
  if (error.isCancelled()) return std::make_exception_ptr(error);
  const auto& response = error.response();
  const long status = response ? response->statusCode : 0;
  if (status == 401) return std::make_exception_ptr(ServerError::SessionError());
  if (status == 400) return std::make_exception_ptr(badRequestFailure(*response));
  if (status == 412) {
    return std::make_exception_ptr(ServerError::ConflictFilePresentOnServerWithDifferentData());
  }
  if (response && isRetryableStatusCode(status)) {
    return std::make_exception_ptr(ServerError::RetryableError(retryableStatusText(status)));
  }
  if (VaultrixREST::isNetworkConnectionError(error)) {
    logDebug("Failed uploading file (retryable): " + name +
             " Error: " + error.localizedDescription());
    return std::make_exception_ptr(ServerError::RetryableError(error.localizedDescription()));
  }
  std::exception_ptr converted = VaultrixREST::errorFromResponse(error);
  try {
    std::rethrow_exception(converted);
  } catch (const std::exception& e) {
    logError("Failed uploading file: " + name + " Error: " + SecretRedactor::redactText(e.what()));
  }
  return converted;
}

// The callback form: sends one chunk and calls exactly one of the callbacks.
void startChunk(const VaultrixREST& client, std::shared_ptr<FileInputStream> stream,
                const UploadChunk& chunk, const FileUpload& upload, const std::string& fileName,
                std::function<void()> success, std::function<void(std::exception_ptr)> failure) {
  const std::string name = sanitizedFileName(fileName);
  auto progress = upload.progress;
  const std::uint64_t offset = chunk.offset;
  auto delivered = std::make_shared<std::atomic<std::uint64_t>>(0);
  UploadSource::Reader reader = [stream, progress, offset, delivered, name](
                                    char* buffer, std::size_t size) -> std::size_t {
    const auto count =
        stream->read(reinterpret_cast<std::uint8_t*>(buffer), std::min(size, readBufferSize));
    if (count < 0 || (count == 0 && stream->endedBeforeLength())) {
      std::rethrow_exception(streamFailure(*stream, name));
    }
    const auto sent =
        delivered->fetch_add(static_cast<std::uint64_t>(count)) + static_cast<std::uint64_t>(count);
    if (progress) progress->setCompletedUnitCount(static_cast<std::int64_t>(offset + sent));
    return static_cast<std::size_t>(count);
  };

  VaultrixTargets::UploadArguments arguments;
  arguments.source = UploadSource::fromReader(std::move(reader), chunk.length);
  arguments.filename = name;
  arguments.mimeType = mimeType(
      upload.fileURL.extension().string().substr(upload.fileURL.extension().empty() ? 0 : 1));
  arguments.targetPath = upload.targetPath;
  arguments.lastModified = upload.lastModified;
  arguments.offset = chunk.offset;
  arguments.complete = chunk.complete;
  arguments.overwrite = upload.overwrite;
  arguments.iflastmodified = upload.iflastmodified;
  arguments.nofileoverwrite = upload.nofileoverwrite;
  arguments.filesize = upload.filesize;

  auto holder = std::make_shared<CancelHolder>();
  const std::string targetPath = upload.targetPath;
  auto completion = [stream, name, offset, targetPath, holder, success = std::move(success),
                     failure = std::move(failure)](HttpResult result) {
    if (auto problem = streamFailure(*stream, name)) return failure(problem);
    auto* response = std::get_if<HttpResponse>(&result);
    if (!response) return failure(uploadFailure(std::get<HttpError>(result), name));
    platform::NotificationCenter::defaultCenter().post(pathContentsChangedNotification(),
                                                       targetPath);
    if (platform::isValidUtf8(response->body) && response->body != "OK") {
      logWarning("Failed uploading file: " + name + " Error: " + response->body);
      return failure(std::make_exception_ptr(ServerError::GenericErrorFailedUploadFile()));
    }
    logInfo("Successfully uploaded file: " + name + " offset " + std::to_string(offset));
    success();
  };
  VaultrixTargets target = VaultrixTargets::upload(std::move(arguments));
  auto handle = client.provider()->request(std::move(target), std::move(completion));
  holder->setCancelToken(handle);
  if (!progress) return;
  std::weak_ptr<CancelHolder> weakHolder = holder;
  progress->setCancellationHandler([weakHolder] { CancelHolder::cancel(weakHolder); });
}

struct Attempted {};

}  // namespace

boost::asio::awaitable<void> VaultrixREST::upload(std::shared_ptr<FileInputStream> stream,
                                                  UploadChunk chunk, const FileUpload& upload) {
  const std::string fileName = upload.filename.value_or(upload.fileURL.filename().string());
  auto initiation = [this, stream, chunk, &upload, fileName](auto handler) {
    auto executor = boost::asio::get_associated_executor(handler, platform::poolExecutor());
    using Handler = decltype(handler);
    auto shared = std::make_shared<Handler>(std::move(handler));
    auto done = [executor, shared](std::exception_ptr failure) {
      boost::asio::post(executor, [shared, failure] { (*shared)(failure); });
    };
    startChunk(
        *this, stream, chunk, upload, fileName, [done] { done(nullptr); }, done);
  };
  auto token = boost::asio::use_awaitable;
  co_await boost::asio::async_initiate<decltype(token), void(std::exception_ptr)>(
      std::move(initiation), token);
}

boost::asio::awaitable<void> VaultrixREST::uploadWithRetry(
    FileUpload upload, std::shared_ptr<UploadFileHandle> fileHandle) {
  if (!fileHandle) fileHandle = std::make_shared<UploadFileHandle>(upload.fileURL);
  if (upload.progress) {
    upload.progress->setTotalUnitCount(static_cast<std::int64_t>(upload.filesize + 1));
  }
  std::uint64_t offset = upload.offset;
  for (;;) {
    const auto chunk = UploadChunk::at(offset, upload.filesize, upload.chunkSize);
    if (!chunk) {
      throw CustomError("Upload offset " + std::to_string(offset) + " lies beyond the file size " +
                        std::to_string(upload.filesize));
    }
    std::function<boost::asio::awaitable<Attempted>()> attempt =
        [this, fileHandle, chunk, &upload]() -> boost::asio::awaitable<Attempted> {
      fileHandle->seek(chunk->offset);
      auto stream = std::make_shared<FileInputStream>(fileHandle->fileDescriptor(), chunk->length,
                                                      fileHandle);
      if (upload.progress) {
        upload.progress->setCompletedUnitCount(static_cast<std::int64_t>(chunk->offset));
      }
      co_await this->upload(std::move(stream), *chunk, upload);
      co_return Attempted{};
    };
    co_await retryLimited<Attempted>(std::move(attempt));
    if (chunk->complete) co_return;
    offset = chunk->end;
  }
}

boost::asio::awaitable<void> VaultrixREST::queuedUpload(FileUpload upload) {
  std::function<boost::asio::awaitable<Attempted>()> operation =
      [this, upload]() -> boost::asio::awaitable<Attempted> {
    co_await uploadWithRetry(upload, nullptr);
    co_return Attempted{};
  };
  co_await queuedBackground<Attempted>(std::move(operation));
}

}  // namespace vx
