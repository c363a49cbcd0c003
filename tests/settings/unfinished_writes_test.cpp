// The record of unfinished writes as files: one per unit, named only by a normalised MAC, and a
// failure to write it said rather than passed over.
#include "settings/unfinished_writes.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/scratch.h"

namespace velkorin {
namespace {

using testing::TempDir;

TEST(UnfinishedWrites, AUnitIsRecordedUntilFinishedAndSeenByAnotherReader) {
  TempDir dir;
  const auto folder = dir.path() / "state" / "Ovrenta" / "unfinished-writes";
  const auto record = OpenUnfinishedWrites(folder);
  const std::string mac = "00-1A-2B-3C-4D-5E";
  EXPECT_FALSE(record->IsUnfinished(mac));
  ASSERT_TRUE(record->Begin(mac, "/dev/ttyUSB0")) << record->LastError();
  // Another program (a window, a second run) sees it: it is on disk, not in this object.
  EXPECT_TRUE(OpenUnfinishedWrites(folder)->IsUnfinished(mac));
  EXPECT_FALSE(record->IsUnfinished("00-1A-2B-3C-4D-5F"));
  ASSERT_TRUE(record->Finish(mac));
  EXPECT_FALSE(OpenUnfinishedWrites(folder)->IsUnfinished(mac));
  EXPECT_TRUE(record->Finish(mac));  // finishing what is not there is no failure
  // No temporary file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(UnfinishedWrites, OnlyAMacNamesAFileAndAFailureIsSaid) {
  TempDir dir;
  const auto record = OpenUnfinishedWrites(dir.path());
  for (const char* name : {"../escape", "00-1a-2b-3c-4d-5e", "00:1A:2B:3C:4D:5E", "", "x"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(record->Begin(name, "P"));
    EXPECT_FALSE(record->LastError().empty());
    EXPECT_FALSE(record->IsUnfinished(name));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape"));
  // A folder that cannot be made: the write must not go ahead.
  std::ofstream(dir / "file") << "not a folder";
  const auto blocked = OpenUnfinishedWrites(dir.path() / "file" / "unfinished-writes");
  EXPECT_FALSE(blocked->Begin("00-1A-2B-3C-4D-5E", "P"));
  EXPECT_NE(blocked->LastError().find("Not a directory"), std::string::npos)
      << blocked->LastError();
  // No place at all (no HOME): refused, with a reason.
  const auto nowhere = OpenUnfinishedWrites(std::filesystem::path());
  EXPECT_FALSE(nowhere->Begin("00-1A-2B-3C-4D-5E", "P"));
  EXPECT_FALSE(nowhere->LastError().empty());
}

TEST(UnfinishedWrites, TheFolderFollowsXdgStateHome) {
  testing::ScopedEnvironment state("XDG_STATE_HOME", std::string("/var/state-of-test"));
  EXPECT_EQ(DefaultUnfinishedWritesFolder(),
            std::filesystem::path("/var/state-of-test/Ovrenta/unfinished-writes"));
  testing::ScopedEnvironment relative("XDG_STATE_HOME", std::string("relative"));
  testing::ScopedEnvironment home("HOME", std::string("/home/someone"));
  EXPECT_EQ(DefaultUnfinishedWritesFolder(),
            std::filesystem::path("/home/someone/.local/state/Ovrenta/unfinished-writes"));
}

// The machine's place and the user's, as the programs open them: the machine's takes the record
// when it can, the user's only when it cannot, and a record in either counts.
class PlacedRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    places_.machine = dir_.path() / "machine";
    places_.user = dir_.path() / "user" / "unfinished-writes";
  }
  std::unique_ptr<UnfinishedWrites> Open() {
    return OpenUnfinishedWrites(
        places_, [this](const UnfinishedWrites::Fallback& fallback) { told_.push_back(fallback); });
  }
  TempDir dir_;
  UnfinishedWritesPlaces places_;
  std::vector<UnfinishedWrites::Fallback> told_;
  const std::string mac_ = "00-1A-2B-3C-4D-5E";
};

TEST_F(PlacedRecord, TheMachinesPlaceTakesTheRecordGroupWritableWhateverTheUmask) {
  std::filesystem::create_directory(places_.machine);
  const mode_t old = ::umask(077);
  const auto record = Open();
  const bool begun = record->Begin(mac_, "/dev/ttyUSB0");
  ::umask(old);
  ASSERT_TRUE(begun) << record->LastError();
  struct stat info {};
  ASSERT_EQ(::stat((places_.machine / mac_).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  EXPECT_FALSE(std::filesystem::exists(places_.user));  // the user's place is left alone
  EXPECT_FALSE(record->LastFallback());
  EXPECT_TRUE(told_.empty());
  // A record of one user's is another's: here, a second program with only the machine's place.
  EXPECT_TRUE(
      OpenUnfinishedWrites(UnfinishedWritesPlaces{places_.machine, {}})->IsUnfinished(mac_));
  ASSERT_TRUE(record->Finish(mac_)) << record->LastError();
  EXPECT_TRUE(std::filesystem::is_empty(places_.machine));
}

TEST_F(PlacedRecord, WithoutTheMachinesPlaceTheUsersTakesItAndSaysWhereAndWhy) {
  // The machine's place is never made by the program: only the package makes it right.
  const auto record = Open();
  ASSERT_TRUE(record->Begin(mac_, "P")) << record->LastError();
  EXPECT_FALSE(std::filesystem::exists(places_.machine));
  EXPECT_TRUE(std::filesystem::exists(places_.user / mac_));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].folder, places_.user.string());
  EXPECT_NE(told_[0].why.find(places_.machine.string()), std::string::npos) << told_[0].why;
  EXPECT_NE(told_[0].why.find("No such file or directory"), std::string::npos) << told_[0].why;
  ASSERT_TRUE(record->LastFallback());
  EXPECT_EQ(record->LastFallback()->folder, places_.user.string());
  // Told once a run, though every write that goes there says so to a window that asks.
  ASSERT_TRUE(record->Begin("00-1A-2B-3C-4D-5F", "P"));
  EXPECT_EQ(told_.size(), 1u);
  EXPECT_TRUE(record->LastFallback());
  // Neither place can take it: refused, naming both.
  std::ofstream(dir_ / "file") << "not a folder";
  places_.user = dir_.path() / "file" / "unfinished-writes";
  const auto nowhere = Open();
  EXPECT_FALSE(nowhere->Begin(mac_, "P"));
  EXPECT_NE(nowhere->LastError().find("Not a directory"), std::string::npos);
  EXPECT_NE(nowhere->LastError().find(places_.machine.string()), std::string::npos);
  EXPECT_FALSE(nowhere->Begin("../escape", "P"));
}

TEST_F(PlacedRecord, ARecordTheUsersPlaceKeptBeforeIsStillFinished) {
  // Written before the machine's place existed (an older version, or the fallback).
  ASSERT_TRUE(OpenUnfinishedWrites(places_.user)->Begin(mac_, "P"));
  std::filesystem::create_directory(places_.machine);
  const auto record = Open();
  EXPECT_TRUE(record->IsUnfinished(mac_));
  // The rewrite is recorded in the machine's place; its save clears both.
  ASSERT_TRUE(record->Begin(mac_, "P"));
  EXPECT_TRUE(std::filesystem::exists(places_.machine / mac_));
  ASSERT_TRUE(record->Finish(mac_)) << record->LastError();
  EXPECT_FALSE(record->IsUnfinished(mac_));
  EXPECT_FALSE(std::filesystem::exists(places_.user / mac_));
  EXPECT_TRUE(told_.empty());
}

// Two users of the ports' group share the machine's place as the package makes it (setgid,
// 2775): a record one of them wrote is seen, replaced and removed by the other, and a user
// outside the group gets the fallback. Needs root to become those users.
TEST_F(PlacedRecord, TwoUsersShareTheMachinesPlace) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to act as other users";
  const group* dialout = ::getgrnam("dialout");
  const gid_t ports = dialout != nullptr ? dialout->gr_gid : 4242;
  std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
  ASSERT_EQ(::mkdir(places_.machine.c_str(), 0775), 0);
  ASSERT_EQ(::chown(places_.machine.c_str(), 0, ports), 0);
  ASSERT_EQ(::chmod(places_.machine.c_str(), 02775), 0);
  // What each user's run does, in a child that has become that user; its exit code says how it
  // went: 0 done, 1 refused, 2 gone to the user's place, 3 could not become the user.
  const auto runAs = [&](uid_t uid, bool inGroup, bool finish) {
    const pid_t child = ::fork();
    if (child == 0) {
      const gid_t groups[] = {ports};
      if (::setgroups(inGroup ? 1 : 0, groups) != 0 || ::setgid(65534) != 0 || ::setuid(uid) != 0)
        ::_exit(3);
      ::umask(022);
      // The user's place is somewhere this user may write.
      const auto record = OpenUnfinishedWrites(UnfinishedWritesPlaces{
          places_.machine,
          "/tmp/velkorin-test-user-" + std::to_string(uid) + "-" + std::to_string(::getpid())});
      const bool ok = finish ? record->Finish(mac_) : record->Begin(mac_, "P");
      const bool fellBack = record->LastFallback().has_value();
      if (fellBack)
        std::filesystem::remove_all(record->LastFallback()->folder);
      ::_exit(!ok ? 1 : fellBack ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const uid_t nobody = 65534, daemon = 1;
  ASSERT_EQ(runAs(nobody, true, false), 0);
  struct stat info {};
  ASSERT_EQ(::stat((places_.machine / mac_).c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody);
  EXPECT_EQ(info.st_gid, ports);  // the folder's group, not the writer's
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  // Another user of the group sees it, replaces it atomically and removes it.
  EXPECT_TRUE(Open()->IsUnfinished(mac_));
  ASSERT_EQ(runAs(daemon, true, false), 0);
  ASSERT_EQ(::stat((places_.machine / mac_).c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, daemon);
  ASSERT_EQ(runAs(nobody, true, true), 0);
  EXPECT_FALSE(std::filesystem::exists(places_.machine / mac_));
  // Outside the group: the machine's place cannot take it, the user's does, and says so.
  EXPECT_EQ(runAs(nobody, false, false), 2);
  EXPECT_TRUE(std::filesystem::is_empty(places_.machine));
}

}  // namespace
}  // namespace velkorin
