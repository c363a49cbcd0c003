/*
 * Holds what an interrupt prints and does, in fixed static buffers that the handler only reads.
 * Commands fill the stop report and the stop record through setters that write the copy not being
 * read, under one mutex, and then flip the index. OnInterrupt reads whichever copy the index
 * names. The interrupt count, the count of writes in flight and the hold flag decide between two
 * outcomes. Either a notice is printed and the program carries on, or the record line is appended,
 * the report goes to stderr and stdout, and the process ends.
 */
#include "cli/interrupt.h"

#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace velkorin::cli {
namespace {

struct StopReport {
  char text[2048] = "";
  unsigned length = 0;
  char json[4096] = "";
  unsigned jsonLength = 0;
  int exitCode = 130;
};

// Two copies: the handler reads the current one while the next is filled.
StopReport reports[2];
// Index (0 or 1) of the report copy that OnInterrupt reads; the setters fill the other one.
std::atomic<int> currentReport{0};
std::mutex reportWriters;
std::atomic<int> interrupts{0};
// Counts writes in flight across threads; EnterWrite and LeaveWrite must pair, or the first
// interrupt would keep being taken for one during a write.
std::atomic<int> writesInFlight{0};

StopReport lettingFinish;
StopReport finishingRows;
std::atomic<bool> rowsHeld{false};

// Two copies, as the stop reports have.
struct StopRecord {
  std::intptr_t handle = -1;
  char line[2048] = "";
  unsigned length = 0;
};
StopRecord records[2];
std::atomic<int> currentRecord{0};

}  // namespace

namespace {
class ProcessWide final : public Interruption {
 public:
  bool Requested() const override { return InterruptCount() > 0; }
  void EnterWrite() override { cli::EnterWrite(); }
  void LeaveWrite() override { cli::LeaveWrite(); }
};
}  // namespace

Interruption& ProcessInterruption() {
  static ProcessWide interruption;
  return interruption;
}

int InterruptCount() {
  return interrupts.load();
}

void EnterWrite() {
  ++writesInFlight;
}

void LeaveWrite() {
  --writesInFlight;
}

void SetStopReport(std::string_view text, int exitCode, std::string_view json) {
  const std::lock_guard lock(reportWriters);
  StopReport& next = reports[1 - currentReport.load()];
  // Text longer than the buffer is cut, not dropped: a 3000-byte text keeps its first 2048 bytes.
  next.length = static_cast<unsigned>(std::min(text.size(), sizeof next.text));
  if (next.length > 0)
    std::memcpy(next.text, text.data(), next.length);
  // A JSON object cut short is no JSON: one that does not fit is left out.
  next.jsonLength = json.size() <= sizeof next.json ? static_cast<unsigned>(json.size()) : 0;
  if (next.jsonLength > 0)
    std::memcpy(next.json, json.data(), next.jsonLength);
  next.exitCode = exitCode;
  // Flipped only after the copy is complete, so the handler never sees a report half filled.
  currentReport.store(1 - currentReport.load());
}

void SetStopRecord(std::intptr_t handle, std::string_view line) {
  const std::lock_guard lock(reportWriters);
  StopRecord& next = records[1 - currentRecord.load()];
  // A line cut short would be a damaged record: one that does not fit is left out.
  next.length = line.size() <= sizeof next.line ? static_cast<unsigned>(line.size()) : 0;
  // An empty line, or one that did not fit, leaves the handle at -1, and OnInterrupt then writes
  // no record.
  next.handle = next.length > 0 ? handle : -1;
  if (next.length > 0)
    std::memcpy(next.line, line.data(), next.length);
  currentRecord.store(1 - currentRecord.load());
}

void SetLettingFinishText(std::string_view text) {
  lettingFinish.length = static_cast<unsigned>(std::min(text.size(), sizeof lettingFinish.text));
  std::memcpy(lettingFinish.text, text.data(), lettingFinish.length);
}

void HoldFirstInterrupt(std::string_view text) {
  finishingRows.length = static_cast<unsigned>(std::min(text.size(), sizeof finishingRows.text));
  std::memcpy(finishingRows.text, text.data(), finishingRows.length);
  rowsHeld.store(true);
}

void ReleaseFirstInterrupt() {
  rowsHeld.store(false);
}

void OnInterrupt() {
  // Counted before any check, so every interrupt after the first goes to the stop below.
  const int count = ++interrupts;
  // Held rows give way to a write in flight: with count 1, rows held and one write running, the
  // next branch prints the letting-finish text instead.
  if (rowsHeld.load() && count == 1 && writesInFlight.load() == 0) {
    WriteStderrRaw(finishingRows.text, finishingRows.length);
    return;
  }
  if (writesInFlight.load() > 0 && count == 1) {
    WriteStderrRaw(lettingFinish.text, lettingFinish.length);
    return;
  }
  const StopRecord& record = records[currentRecord.load()];
  if (record.handle != -1)
    WriteRecordRaw(record.handle, record.line, record.length);
  const StopReport& report = reports[currentReport.load()];
  WriteStderrRaw(report.text, report.length);
  WriteStdoutRaw(report.json, report.jsonLength);
  // std::_Exit ends the process without running destructors or atexit handlers.
  std::_Exit(report.exitCode);
}

}  // namespace velkorin::cli
