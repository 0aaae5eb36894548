#include "Common/Server/Errors/PlainRendering.h"

#include "Common/Server/Errors/CustomError.h"
#include "Common/Server/Errors/ServerError.h"

namespace vx {

std::string plainRendering(const std::exception_ptr& failure) {
  if (!failure) return "unknown error";
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    return error.plainRendering();
  } catch (const CustomError& error) {
    if (error.isServerMessage()) return "message(" + quotedRendering(error.message()) + ")";
    return error.message();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string quotedRendering(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace vx
