#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "Platform/InputStream.h"

namespace vx {

// Feeds a byte range of an open file into the body of an upload request. The
// handle's position is the next byte to deliver; the stream never seeks and
// never closes it: the handle's owner decides when the file is closed.
class FileInputStream final : public platform::InputStream {
 public:
  // `handle` is whatever owns the descriptor; the stream holds it for its whole
  // life so the descriptor stays open while bytes remain to be read.
  FileInputStream(int fileDescriptor, std::uint64_t length, std::shared_ptr<void> handle = nullptr);

  void open() override {}
  void close() override {}
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  bool getBuffer(std::uint8_t** buffer, std::size_t* length) override;
  bool hasBytesAvailable() override;
  platform::StreamStatus streamStatus() override;
  std::optional<std::error_code> streamError() override;
  // True once the file ended while bytes of the declared length were still
  // owed; an upload must then fail instead of sending a shortened file.
  bool endedBeforeLength();

  platform::InputStreamDelegate* delegate() override;
  void setDelegate(platform::InputStreamDelegate* delegate) override;
  void schedule(platform::RunLoop* runLoop, const std::string& mode) override;
  void remove(platform::RunLoop* runLoop, const std::string& mode) override;
  std::optional<std::string> property(const std::string& key) override;
  bool setProperty(const std::optional<std::string>& value, const std::string& key) override;

 private:
  std::mutex lock;
  int fileDescriptor;
  std::shared_ptr<void> handle;
  std::uint64_t lenRemaining;
  std::optional<std::error_code> error;
  bool truncated = false;
};

}  // namespace vx
