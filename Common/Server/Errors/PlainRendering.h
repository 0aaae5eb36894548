#pragma once

#include <exception>
#include <string>

namespace vx {

// The generic textual rendering of a failure, as the user-interface side is
// told it: a ServerError as its case name with its labelled values, any other
// error as its own text (a message error's message, an HTTP error's
// description, a wait that gave up as "timeout"), except the server's own
// message on a failed reply, which renders as its case: message("<text>").
std::string plainRendering(const std::exception_ptr& failure);

// A text value as the renderings show it: in double quotes, with a quote or a
// backslash inside escaped by a backslash.
std::string quotedRendering(const std::string& text);

}  // namespace vx
