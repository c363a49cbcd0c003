#pragma once

#include <cstdint>
#include <string_view>

#include "commissioning/interruption.h"

namespace velkorin::cli {

using commissioning::Interruption;

// Ctrl+C and SIGTERM. While no write is in flight an interrupt stops the program at once, with
// the stop report below. While a write is in flight the first interrupt is only remembered (and
// said so), so the gateway is not left half-written; a second stops at once all the same.
void InstallInterruptHandling();

// The process's own: Ctrl+C, SIGTERM and SIGHUP as the handler below counts them.
Interruption& ProcessInterruption();

// How many interrupts have come.
int InterruptCount();

// Brackets a write in flight (nests across threads).
void EnterWrite();
void LeaveWrite();

// What is printed on stderr, and the exit status, when the program stops at once. Kept current
// by the commands as their work goes on, so the report says what the gateway had taken.
// `json`: printed on stdout as well (a run under --json ends with one JSON object on every way
// out).
void SetStopReport(std::string_view text, int exitCode, std::string_view json = {});

// A line the stop at once appends to a record before the program ends (the station's log says
// "interrupted" for the unit it was writing). `handle` is the record's descriptor (a HANDLE on
// Windows); -1 or an empty line clears it.
void SetStopRecord(std::intptr_t handle, std::string_view line);

// What the first interrupt during a write says (it stops nothing); set before the handler can
// run, in the language of the program's other texts.
void SetLettingFinishText(std::string_view text);

// While a plan's rows run, the first interrupt stops nothing at once either: it is said with
// `text`, no new row starts, the rows begun run to their end and the rest are reported skipped,
// with the summary. A second stops at once all the same. Released when the rows are done.
void HoldFirstInterrupt(std::string_view text);
void ReleaseFirstInterrupt();

// Called by the platform's handler; only async-signal-safe work inside.
void OnInterrupt();
// The platform's raw write to stderr, safe inside a handler.
void WriteStderrRaw(const char* text, unsigned length);
void WriteStdoutRaw(const char* text, unsigned length);
// Appends and syncs, safe inside a handler.
void WriteRecordRaw(std::intptr_t handle, const char* text, unsigned length);

}  // namespace velkorin::cli
