#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace vx::platform {

// The states a byte source reports to the encoder that drains it; the numbers
// are those every reader of a stream status expects.
enum class StreamStatus : std::uint8_t {
  notOpen = 0,
  opening = 1,
  open = 2,
  reading = 3,
  writing = 4,
  atEnd = 5,
  closed = 6,
  error = 7,
};

class InputStreamDelegate;
class RunLoop;

// A pull-style byte source, read by whoever encodes a request body.
class InputStream {
 public:
  virtual ~InputStream() = default;

  virtual void open() = 0;
  virtual void close() = 0;
  // Copies up to maxLength bytes into buffer: the count, 0 at the end, -1 on a
  // failed read (streamError then says why).
  virtual ssize_t read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  virtual bool getBuffer(std::uint8_t** buffer, std::size_t* length) = 0;
  virtual bool hasBytesAvailable() = 0;
  virtual StreamStatus streamStatus() = 0;
  virtual std::optional<std::error_code> streamError() = 0;

  virtual InputStreamDelegate* delegate() = 0;
  virtual void setDelegate(InputStreamDelegate* delegate) = 0;
  virtual void schedule(RunLoop* runLoop, const std::string& mode) = 0;
  virtual void remove(RunLoop* runLoop, const std::string& mode) = 0;
  virtual std::optional<std::string> property(const std::string& key) = 0;
  virtual bool setProperty(const std::optional<std::string>& value, const std::string& key) = 0;
};

}  // namespace vx::platform
