#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace velkorin {

// The record of unfinished writes. A gateway takes ":Y" and ":Z" into its running values and
// keeps them only once ":S" has been accepted: a write cut off in between leaves values that look
// right on a read and are gone at the next power cycle. So a write is recorded, by the unit's MAC,
// before its first write command and cleared once the save is accepted; a unit with a record is
// written whole again, even when its values already match.
class UnfinishedWrites {
 public:
  virtual ~UnfinishedWrites() = default;
  // Before the first write command. False when the record cannot be written: then nothing may be
  // sent, or a cut-off write could go unnoticed.
  virtual bool Begin(const std::string& mac, const std::string& port) = 0;
  // After the accepted ":S". False when the record cannot be removed (the next write of the unit
  // then sends every command again, which is safe).
  virtual bool Finish(const std::string& mac) = 0;
  virtual bool IsUnfinished(const std::string& mac) const = 0;
  // What went wrong with the last Begin or Finish that failed, for a person.
  virtual std::string LastError() const = 0;
};

// One small file per MAC in `folder` ("00-1A-2B-3C-4D-5E"), holding the port and the time,
// written atomically (a temporary file, synced, renamed); the folder is made (0700) when needed.
// Several programs may share the folder: each unit's record is its own file.
// Now, in UTC, as ISO 8601 ("2026-12-13T08:53:12Z"): the time the records and logs write.
std::string UtcNowText();
// Now as ISO 8601 in this machine's time zone, with its offset: "2026-12-14T11:02:03+09:00".
std::string LocalNowText();

std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(const std::filesystem::path& folder);

// Only a normalised MAC ("00-1A-2B-3C-4D-5E") names a unit's record file: anything else could
// lead out of the folder.
bool IsUnitRecordName(const std::string& mac);

// $XDG_STATE_HOME/Ovrenta/unfinished-writes (else ~/.local/state/...) on POSIX,
// %LOCALAPPDATA%\Ovrenta\unfinished-writes on Windows; empty when neither can be found.
std::filesystem::path DefaultUnfinishedWritesFolder();


// A record kept in memory only, for tests and for a program with no place to keep one.
class MemoryUnfinishedWrites final : public UnfinishedWrites {
 public:
  bool Begin(const std::string& mac, const std::string&) override {
    if (failBegin)
      return false;
    macs.insert(mac);
    return true;
  }
  bool Finish(const std::string& mac) override {
    macs.erase(mac);
    return true;
  }
  bool IsUnfinished(const std::string& mac) const override { return macs.count(mac) > 0; }
  std::string LastError() const override { return failBegin ? "the record is not writable" : ""; }
  std::set<std::string> macs;
  bool failBegin = false;
};

}  // namespace velkorin
