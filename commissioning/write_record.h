#pragma once

#include <string>

#include "protocol/exchange.h"
#include "settings/unfinished_writes.h"

namespace velkorin::commissioning {

// The record of unfinished writes around one write, as every front end keeps it: opened by the
// unit's MAC before the first write command, closed once the save is accepted — or once the
// write failed before anything could land, unless an earlier write of the unit is still
// unfinished (that one's record must stay until a write is saved).
class WriteRecord {
 public:
  // `record` may be null: nothing is kept (tests of other things).
  WriteRecord(UnfinishedWrites* record, std::string port);
  // Whether `mac` has a write cut off before its save: such a unit is written whole.
  bool EarlierUnfinished(const std::string& mac) const;
  // Before the first write command. False when the record could not be written: then nothing
  // may be sent, or a cut-off write could go unnoticed (Error() says why).
  bool Open(const std::string& mac);
  // Once the write commands have ended, saved or not. Closes the record when it may be closed;
  // a record that could not be removed is said by Error() (the next write then sends every
  // command again, which is safe).
  void Close(const ExchangeResult& writeResult);
  bool IsOpen() const { return open_; }
  const std::string& Error() const { return error_; }

 private:
  UnfinishedWrites* record_;
  std::string port_;
  std::string mac_;
  bool earlier_ = false;
  bool open_ = false;
  std::string error_;
};

}  // namespace velkorin::commissioning
