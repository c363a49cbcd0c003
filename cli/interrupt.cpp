#include "cli/interrupt.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace velkorin::cli {
namespace {

struct StopReport {
  char text[2048] = "";
  unsigned length = 0;
  int exitCode = 130;
};

// Two copies: the handler reads the current one while the next is filled.
StopReport reports[2];
std::atomic<int> currentReport{0};
std::mutex reportWriters;
std::atomic<int> interrupts{0};
std::atomic<int> writesInFlight{0};

StopReport lettingFinish;

}  // namespace

int InterruptCount() {
  return interrupts.load();
}

void EnterWrite() {
  ++writesInFlight;
}

void LeaveWrite() {
  --writesInFlight;
}

void SetStopReport(std::string_view text, int exitCode) {
  const std::lock_guard lock(reportWriters);
  StopReport& next = reports[1 - currentReport.load()];
  next.length = static_cast<unsigned>(std::min(text.size(), sizeof next.text));
  std::memcpy(next.text, text.data(), next.length);
  next.exitCode = exitCode;
  currentReport.store(1 - currentReport.load());
}

void SetLettingFinishText(std::string_view text) {
  lettingFinish.length = static_cast<unsigned>(std::min(text.size(), sizeof lettingFinish.text));
  std::memcpy(lettingFinish.text, text.data(), lettingFinish.length);
}

void OnInterrupt() {
  const int count = ++interrupts;
  if (writesInFlight.load() > 0 && count == 1) {
    WriteStderrRaw(lettingFinish.text, lettingFinish.length);
    return;
  }
  const StopReport& report = reports[currentReport.load()];
  WriteStderrRaw(report.text, report.length);
  std::_Exit(report.exitCode);
}

}  // namespace velkorin::cli
