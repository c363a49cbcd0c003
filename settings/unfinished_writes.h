#pragma once

#include <filesystem>
#include <functional>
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
  // Set when the last Begin that succeeded had to keep the record in the user's own place
  // (see UnfinishedWritesPlaces): where it went and why.
  struct Fallback {
    std::string folder;  // the user's own place, where the record went (UTF-8)
    std::string why;     // "<the machine's place>: <the system's reason>"
  };
  virtual std::optional<Fallback> LastFallback() const { return std::nullopt; }
};

// One small file per MAC in `folder` ("00-1A-2B-3C-4D-5E"), holding the port and the time,
// written atomically (a temporary file, synced, renamed); the folder is made (0700) when needed.
// Several programs may share the folder: each unit's record is its own file.
// Now, in UTC, as ISO 8601 ("2026-12-13T08:53:12Z"): the time the records and logs write.
std::string UtcNowText();
// Now as ISO 8601 in this machine's time zone, with its offset: "2026-12-14T11:02:03+09:00".
std::string LocalNowText();

std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(const std::filesystem::path& folder);

// Where the record lives. A unit hangs on this machine, whoever opens its port: a write cut off
// under one user must be finished by the next write under any other. So the record is kept in the
// machine's place, which every user who may open the ports can write (made by the package or the
// installer: group-writable, its files made group-writable too). The user's own place takes a
// record only when the machine's cannot (missing, not writable): `onFallback` is told, once for
// the record's life, where the record went and why. Records in either place count, so a record
// the user's place kept before the machine's place existed is still finished; Finish removes
// the unit's record from both.
struct UnfinishedWritesPlaces {
  std::filesystem::path machine;
  std::filesystem::path user;
};
std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(
    const UnfinishedWritesPlaces& places,
    std::function<void(const UnfinishedWrites::Fallback&)> onFallback = {});

// Only a normalised MAC ("00-1A-2B-3C-4D-5E") names a unit's record file: anything else could
// lead out of the folder.
bool IsUnitRecordName(const std::string& mac);

// The user's own place: $XDG_STATE_HOME/Ovrenta/unfinished-writes (else ~/.local/state/...) on
// POSIX, %LOCALAPPDATA%\Ovrenta\unfinished-writes on Windows; empty when neither can be found.
std::filesystem::path DefaultUnfinishedWritesFolder();

// The machine's place: /var/lib/velkorin/unfinished-writes on POSIX (the .deb makes it, group
// dialout, mode 2775), %ProgramData%\Ovrenta\unfinished-writes on Windows (the installer makes
// it, modifiable by Users); empty when %ProgramData% is not set. VELKORIN_UNFINISHED_WRITES, when
// set to an absolute path, names another one (a machine that keeps it elsewhere, a test).
std::filesystem::path MachineUnfinishedWritesFolder();

// Both places, as every program opens the record.
UnfinishedWritesPlaces DefaultUnfinishedWritesPlaces();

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
  std::optional<Fallback> LastFallback() const override { return fallback; }
  std::set<std::string> macs;
  bool failBegin = false;
  std::optional<Fallback> fallback;  // what LastFallback says
};

}  // namespace velkorin
