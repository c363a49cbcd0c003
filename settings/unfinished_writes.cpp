#include "settings/unfinished_writes.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/calendar_time.h"
#include "platform/utf8_path.h"
#include "settings/calendar_days.h"
#include "settings/record_files.h"

namespace velkorin {
namespace {


// One small file per unit, named by its MAC: a write recorded by one program is seen by every
// other (a window, a second run, a station).
class FileUnfinishedWrites final : public UnfinishedWrites {
 public:
  // `shared`: the machine's place, which must be there already (the package makes it) and whose
  // files every user of its group must be able to replace and remove.
  explicit FileUnfinishedWrites(std::filesystem::path folder, bool shared = false)
      : folder_(std::move(folder)), shared_(shared) {}

  bool Begin(const std::string& mac, const std::string& port) override {
    if (!IsUnitRecordName(mac))
      return Fail("not a MAC address: " + mac);
    if (folder_.empty())
      return Fail("no folder for the record of unfinished writes (no home folder is known)");
    std::string text = "{\"mac\":\"" + mac + "\",\"port\":\"";
    for (const char c : port) {
      // The port is shown back to a person only; keep the file plain JSON whatever it holds.
      text += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    }
    text += "\",\"since\":\"" + UtcNowText() + "\"}\n";
    // The user's folder is made private to the user when needed; the machine's is never made
    // here, and its files are the group's as much as their writer's.
    AtomicWriteOptions options;
    if (shared_) {
      options.createFolders = false;
      options.mode = 0660;
    }
    const AtomicWriteResult written = WriteFileAtomically(folder_ / mac, text, options);
    // Renamed into place but the folder not synced: the record is there, which is what counts.
    return written.ok || written.replaced || Fail(written.Describe());
  }

  bool Finish(const std::string& mac) override {
    if (!IsUnitRecordName(mac) || folder_.empty())
      return true;
    std::string error;
    return RemoveFile(folder_ / mac, error) || Fail(error);
  }

  bool IsUnfinished(const std::string& mac) const override {
    return IsUnitRecordName(mac) && !folder_.empty() && FileExists(folder_ / mac);
  }

  std::string LastError() const override { return error_; }

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  std::filesystem::path folder_;
  bool shared_;
  std::string error_;
};

// The machine's place first, the user's own where the machine's cannot take a record; a record
// in either counts.
class PlacedUnfinishedWrites final : public UnfinishedWrites {
 public:
  PlacedUnfinishedWrites(const UnfinishedWritesPlaces& places,
                         std::function<void(const Fallback&)> onFallback)
      : machine_(places.machine, true),
        user_(places.user),
        userFolder_(Utf8Of(places.user)),
        onFallback_(std::move(onFallback)),
        hasMachine_(!places.machine.empty()) {}

  bool Begin(const std::string& mac, const std::string& port) override {
    const std::lock_guard lock(mutex_);
    fallback_.reset();
    if (hasMachine_ && machine_.Begin(mac, port))
      return true;
    if (!IsUnitRecordName(mac))
      return Fail("not a MAC address: " + mac);
    const std::string why = hasMachine_ ? machine_.LastError() : std::string();
    if (!user_.Begin(mac, port)) {
      error_ = user_.LastError();
      if (!why.empty())
        error_ += "; " + why;
      return false;
    }
    if (hasMachine_) {
      fallback_ = Fallback{userFolder_, why};
      if (onFallback_ && !told_) {
        told_ = true;
        onFallback_(*fallback_);
      }
    }
    return true;
  }

  bool Finish(const std::string& mac) override {
    const std::lock_guard lock(mutex_);
    // Both places: a record may have gone to either, and one from before the machine's place
    // existed is in the user's.
    const bool machine = !hasMachine_ || machine_.Finish(mac);
    const bool user = user_.Finish(mac);
    if (!machine)
      return Fail(machine_.LastError());
    return user || Fail(user_.LastError());
  }

  bool IsUnfinished(const std::string& mac) const override {
    return (hasMachine_ && machine_.IsUnfinished(mac)) || user_.IsUnfinished(mac);
  }

  std::string LastError() const override {
    const std::lock_guard lock(mutex_);
    return error_;
  }

  std::optional<Fallback> LastFallback() const override {
    const std::lock_guard lock(mutex_);
    return fallback_;
  }

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  FileUnfinishedWrites machine_;
  FileUnfinishedWrites user_;
  std::string userFolder_;
  std::function<void(const Fallback&)> onFallback_;
  bool hasMachine_;
  mutable std::mutex mutex_;
  std::string error_;
  std::optional<Fallback> fallback_;
  bool told_ = false;
};

}  // namespace

bool IsUnitRecordName(const std::string& mac) {
  if (mac.size() != 17)
    return false;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const char c = mac[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i % 3 == 2 ? c != '-' : !hex)
      return false;
  }
  return true;
}

std::string UtcNowText() {
  char when[32] = "";
  const std::tm parts = UtcCalendarTime(std::time(nullptr));
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return when;
}

namespace {

// Seconds since 1970 of calendar parts read as UTC.
long long SecondsOf(const std::tm& t) {
  const long long days = DaysFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                                       static_cast<unsigned>(t.tm_mday));
  return days * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

}  // namespace

std::string LocalNowText() {
  const std::time_t now = std::time(nullptr);
  const std::tm local = LocalCalendarTime(now);
  const long long offset = (SecondsOf(local) - SecondsOf(UtcCalendarTime(now))) / 60;
  char when[40] = "";
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  const long long minutes = offset < 0 ? -offset : offset;
  char zone[48] = "";
  std::snprintf(zone, sizeof zone, "%c%02lld:%02lld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return std::string(when) + zone;
}

std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(const std::filesystem::path& folder) {
  return std::make_unique<FileUnfinishedWrites>(folder);
}

std::unique_ptr<UnfinishedWrites> OpenUnfinishedWrites(
    const UnfinishedWritesPlaces& places,
    std::function<void(const UnfinishedWrites::Fallback&)> onFallback) {
  return std::make_unique<PlacedUnfinishedWrites>(places, std::move(onFallback));
}

UnfinishedWritesPlaces DefaultUnfinishedWritesPlaces() {
  return {MachineUnfinishedWritesFolder(), DefaultUnfinishedWritesFolder()};
}

}  // namespace velkorin
