#include "settings/unfinished_writes.h"

#include <cstdio>
#include <ctime>

#include "platform/atomic_file.h"
#include "platform/calendar_time.h"
#include "settings/calendar_days.h"
#include "settings/record_files.h"

namespace velkorin {
namespace {


// One small file per unit, named by its MAC: a write recorded by one program is seen by every
// other (a window, a second run, a station).
class FileUnfinishedWrites final : public UnfinishedWrites {
 public:
  explicit FileUnfinishedWrites(std::filesystem::path folder) : folder_(std::move(folder)) {}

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
    // The folder is made private to the user when needed.
    const AtomicWriteResult written = WriteFileAtomically(folder_ / mac, text);
    return written.ok || Fail(written.Describe());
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
  std::string error_;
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

}  // namespace velkorin
