#include "Backend/Service/Service.h"
#include "Backend/Service/ServiceWaiters.h"
#include "Backend/Service/UiEventHolder.h"

namespace vx {

boost::asio::awaitable<void> Service::addEvent(SingleUiEvent event) {
  UiEventHolder::shared().addEvent(event);
  uiEventWaiters()->notifyAll();
  co_return;
}

}  // namespace vx
