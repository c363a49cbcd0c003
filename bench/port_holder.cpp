// What naming a port's holder costs each open: the lock-file look-up and the walk over /proc.
// Usage: velkorin-bench-holder [DEVICE] [ROUNDS]   (default /dev/ttyS0, 200 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "serial/port_holder_linux.h"

int main(int argc, char** argv) {
  const std::string device = argc > 1 ? argv[1] : "/dev/ttyS0";
  // strtol gives 0 for a non-number, which the check below refuses.
  const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: velkorin-bench-holder [DEVICE] [ROUNDS], ROUNDS above 0\n");
    return 2;
  }
  std::size_t processes = 0;
  std::size_t descriptors = 0;
  std::error_code ec;
  // The error codes make an unreadable /proc, or a process's unreadable fd folder, count as
  // nothing instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    ++processes;
    std::error_code fdError;
    for (std::filesystem::directory_iterator fd(entry.path() / "fd", fdError);
         !fdError && fd != std::filesystem::directory_iterator(); fd.increment(fdError))
      ++descriptors;
  }
  std::vector<double> times;
  bool held = false;
  for (long i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // Each round is timed on its own with the steady clock. Only the last round's answer is
    // printed.
    held = velkorin::FindPortHolder(device).has_value();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // Sorting lets the median and the 90th percentile be read by index. With 200 rounds they are
  // times[100] and times[180].
  std::sort(times.begin(), times.end());
  std::printf("device %s, %s; %zu processes, %zu descriptors visible\n", device.c_str(),
              held ? "held" : "free", processes, descriptors);
  std::printf("median %.2f ms, p90 %.2f ms, max %.2f ms over %ld rounds\n", times[times.size() / 2],
              times[times.size() * 9 / 10], times.back(), rounds);
  return 0;
}
