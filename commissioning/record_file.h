#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkorin::commissioning {

// A record the program appends to: the station's log, apply's report. Each line is put on the
// disk before Append returns; a line that could not be written whole is a failure.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual bool Append(std::string_view line) = 0;
  // What the system said about the last failure.
  virtual std::string LastError() const = 0;
  // The descriptor (a HANDLE on Windows) for a last line written from a signal handler; -1 for
  // none.
  virtual std::intptr_t NativeHandle() const { return -1; }
};

}  // namespace velkorin::commissioning
