#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "tests/fixtures/FakeVaultrixServer.h"

namespace vx::bench {

// A fake server in a child process, so that the benchmark's resident memory
// is the client's alone. It ends when stop() closes the pipe it waits on.
struct ServerProcess {
  pid_t pid = -1;
  int port = 0;
  std::string caFile;
  int keepAlive = -1;

  std::string baseURL() const { return "https://127.0.0.1:" + std::to_string(port); }

  // `setUp` scripts the child's server before it serves; what it returns
  // lives as long as the server.
  static ServerProcess start(
      const std::function<std::shared_ptr<void>(testing::FakeVaultrixServer&)>& setUp) {
    int report[2];
    int alive[2];
    if (::pipe(report) != 0 || ::pipe(alive) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(report[0]);
      ::close(alive[1]);
      testing::FakeVaultrixServer fake;
      const std::shared_ptr<void> scripts = setUp(fake);
      const std::string line =
          std::to_string(fake.port()) + " " + testing::FakeVaultrixServer::caFile() + "\n";
      if (::write(report[1], line.data(), line.size()) < 0) ::_exit(1);
      ::close(report[1]);
      char byte;
      while (::read(alive[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(alive[0]);
    std::string line;
    char c;
    while (::read(report[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(report[0]);
    ServerProcess process;
    process.pid = pid;
    process.keepAlive = alive[1];
    const auto space = line.find(' ');
    process.port = std::stoi(line.substr(0, space));
    process.caFile = line.substr(space + 1);
    return process;
  }

  void stop() const {
    ::close(keepAlive);
    ::waitpid(pid, nullptr, 0);
  }
};

}  // namespace vx::bench
