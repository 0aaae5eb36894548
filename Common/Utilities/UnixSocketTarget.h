#pragma once

#include <filesystem>
#include <string>

namespace vx {

// The gRPC target of the unix domain socket at the path, for a server to bind
// and a channel to connect. gRPC reads what follows "unix:" as the path of a
// URI and decodes its %XX escapes, so a '%' of the path itself is escaped:
// otherwise the socket of "a%41" would be bound, and looked for, at "aA".
std::string unixSocketTarget(const std::filesystem::path& socketPath);

}  // namespace vx
