#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vx {

// One comparison of a constraint, whitespace already removed, split into its
// operator ("<=", ">=", "==", "!=", "<", ">") and version. Without one of
// those operators it is "==" with the whole text: "=23.1" compares equal to
// the version "=23.1".
std::pair<std::string, std::string> parseVersionConstraint(std::string_view comparison);

// Whether `version` satisfies every comma-separated comparison of
// `constraint`. Empty texts never match; a comparison that is only an operator
// fails the whole constraint; one that is only whitespace is skipped.
bool serverVersionMatches(std::string_view constraint, std::string_view version);

}  // namespace vx
