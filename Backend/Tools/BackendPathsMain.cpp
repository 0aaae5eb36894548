#include <cstdio>

#include "Backend/BackendPaths.h"

// Prints where a backend started now would keep its files; scripts/run runs it
// before it starts the backend.
int main() {
  std::fputs(vx::BackendPaths::describe().c_str(), stdout);
  return 0;
}
