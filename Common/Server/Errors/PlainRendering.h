#pragma once

#include <exception>
#include <string>

namespace vx {

// The generic textual rendering of a failure, as the user-interface side is
// told it: a ServerError as its case name with its labelled values, any other
// error as its own text (a message error's message, an HTTP error's
// description, a wait that gave up as "timeout").
std::string plainRendering(const std::exception_ptr& failure);

}  // namespace vx
