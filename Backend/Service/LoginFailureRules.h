#pragma once

#include <exception>

#include "Backend/Service/LoginOutcome.h"

// How a failed step of a domain login becomes its outcome.
namespace vx::loginFailureRules {

// A failed login step, with its log line. In the two-factor phase a refused
// password and an unreachable server get their two-factor statuses. Every
// outcome has no cookies and is announced to the user interface.
LoginOutcome failedStep(const std::exception_ptr& failure, bool twoFactorPhase);

// A server the compatibility check refused; any other failure is rethrown.
LoginOutcome refusedServer(const std::exception_ptr& failure);

}  // namespace vx::loginFailureRules
