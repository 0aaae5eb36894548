#pragma once

#include <fstream>
#include <string>

namespace vx::bench {

// The process's resident memory from /proc/self/status, in KiB.
struct ResidentMemory {
  // "VmRSS:" now, "VmHWM:" the peak since the last resetPeak().
  static long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
      if (key == field) {
        long value = 0;
        status >> value;
        return value;
      }
      status.ignore(1 << 16, '\n');
    }
    return 0;
  }
  static long currentKiB() { return statusKiB("VmRSS:"); }
  static long peakKiB() { return statusKiB("VmHWM:"); }
  static void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
};

}  // namespace vx::bench
