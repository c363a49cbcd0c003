// The record of unfinished writes as files: one per unit, named only by a normalised MAC, and a
// failure to write it said rather than passed over.
#include "settings/unfinished_writes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  const auto nowhere = OpenUnfinishedWrites({});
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

}  // namespace
}  // namespace velkorin
