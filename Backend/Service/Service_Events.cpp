/*
 * Takes in an event for the user interface: a conflict between two files is persisted first, then
 * the event goes to the shared holder. The waiters are woken last, so that a woken one can already
 * find the event.
 */
#include <exception>

#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/UiEventHolder.h"
#include "Common/Utilities/Log.h"

namespace vx {

namespace {

// An event that names "/a/x" as both paths is still passed on but leaves no conflict record.
bool recordsConflict(const SingleUiEvent& event) {
  return event.eventtype() == SingleUiEvent::CONFLICT && event.has_domain() &&
         !event.filepath().empty() && !event.conflictingfilepath().empty() &&
         event.filepath() != event.conflictingfilepath();
}

}  // namespace

boost::asio::awaitable<void> Service::addEvent(SingleUiEvent event) {
  // The conflict is kept even when no event stream ever takes the event.
  if (recordsConflict(event)) {
    std::exception_ptr failure;
    try {
      auto record = addConflict(event.domain(), event.filepath(), event.conflictingfilepath());
      co_await std::move(record);
    } catch (...) {
      failure = std::current_exception();
    }
    // A failed write is only logged, so the event is delivered all the same.
    if (failure) {
      logErrorWithError("Error persisting conflict: ", failure);
    }
  }
  UiEventHolder::shared().addEvent(event);
  uiEventWaiters()->notifyAll();
}

}  // namespace vx
