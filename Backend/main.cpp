/*
 * Hands the process arguments to BackendMain and returns its result as the exit code.
 */
#include "Backend/BackendMain.h"

int main(int argc, char** argv) {
  return vx::BackendMain::main(argc, argv);
}
