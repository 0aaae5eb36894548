#include "Backend/Service/LoginTimings.h"

#include "Backend/Service/PasswordRetryInformation.h"

namespace vx {

LoginTimings LoginTimings::defaults() {
  LoginTimings timings;
  timings.throttleClock = PasswordRetryInformation::uptimeNanoseconds;
  return timings;
}

LoginTimings& loginTimings() {
  static auto* timings = new LoginTimings(LoginTimings::defaults());
  return *timings;
}

}  // namespace vx
