#include "Common/Server/Errors/PlainRendering.h"

#include "Common/Server/Errors/ServerError.h"

namespace vx {

std::string plainRendering(const std::exception_ptr& failure) {
  if (!failure) return "unknown error";
  try {
    std::rethrow_exception(failure);
  } catch (const ServerError& error) {
    return error.plainRendering();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace vx
