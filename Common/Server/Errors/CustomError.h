#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// A plain message error: its description is the text itself. The server's own
// message on a failed reply is told apart (serverMessage): it is the `message`
// case of the error enumeration, rendered to the user-interface side as
// message("<text>") where a plain message error shows its bare text.
class CustomError : public std::runtime_error {
 public:
  explicit CustomError(const std::string& message) : std::runtime_error(message) {}
  static CustomError serverMessage(const std::string& message) {
    CustomError error(message);
    error.serverMessage_ = true;
    return error;
  }
  std::string message() const { return what(); }
  bool isServerMessage() const { return serverMessage_; }

 private:
  bool serverMessage_ = false;
};

}  // namespace vx
