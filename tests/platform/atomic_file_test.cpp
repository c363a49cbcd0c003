// The atomic file write, broken at each of its steps in turn: whatever step fails, the file holds
// either all of the old text or all of the new, and no temporary file is left beside it.
#include "platform/atomic_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/scratch_folder.h"

namespace velkorin {
namespace {

using ::testing::ElementsAre;
using testing::ReadText;
using testing::ScratchFolder;
using testing::WriteText;

const std::string kOld = "old=1\n";
// Longer than the old text, so a file cut anywhere is neither of the two.
const std::string kNew = "new=2\n" + std::string(70000, 'x') + "\n";

// A step check that refuses the `n`th step it is asked about (1 for the first), and counts.
struct FailNthStep {
  int n;
  int asked = 0;
  AtomicWriteStep refused{};
  bool operator()(AtomicWriteStep step) {
    if (++asked != n)
      return true;
    refused = step;
    return false;
  }
};

TEST(AtomicWrite, WritesANewFileAndReplacesAnOldOneWhole) {
  ScratchFolder scratch;
  const auto file = scratch.path() / "made" / "here" / "values.ini";
  ASSERT_TRUE(WriteFileAtomically(file, kOld));
  EXPECT_EQ(ReadText(file), kOld);
  const AtomicWriteResult result = WriteFileAtomically(file, kNew);
  ASSERT_TRUE(result) << result.Describe();
  EXPECT_TRUE(result.replaced);
  EXPECT_EQ(ReadText(file), kNew);
  EXPECT_THAT(testing::Listing(file.parent_path()), ElementsAre("values.ini"));
}

TEST(AtomicWrite, ASweepOfEveryStepLeavesOneWholeFileAndNoTemporary) {
  for (int n = 1; n <= kAtomicWriteSteps; ++n) {
    SCOPED_TRACE("failing step " + std::to_string(n));
    ScratchFolder scratch;
    const auto file = scratch.path() / "values.ini";
    WriteText(file, kOld);

    FailNthStep check{n};
    AtomicWriteOptions options;
    options.stepCheck = std::ref(check);
    const AtomicWriteResult result = WriteFileAtomically(file, kNew, options);

    EXPECT_FALSE(result);
    EXPECT_EQ(result.step, check.refused);
    EXPECT_EQ(static_cast<int>(result.step), n - 1) << "the steps run in their order";
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(check.asked, n) << "nothing is tried after the failed step";
    // Only a failure after the rename leaves the new text, and says so.
    const bool afterRename = result.step == AtomicWriteStep::SyncFolder;
    EXPECT_EQ(result.replaced, afterRename);
    EXPECT_EQ(ReadText(file), afterRename ? kNew : kOld);
    EXPECT_THAT(testing::Listing(scratch.path()), ElementsAre("values.ini"));

    // Nothing is left that stands in the way of the next try.
    ASSERT_TRUE(WriteFileAtomically(file, kOld + "again\n"));
    EXPECT_EQ(ReadText(file), kOld + "again\n");
  }
}

TEST(AtomicWrite, AFailedFirstWriteLeavesNoFileAtAll) {
  for (int n = 1; n <= static_cast<int>(AtomicWriteStep::Rename) + 1; ++n) {
    SCOPED_TRACE("failing step " + std::to_string(n));
    ScratchFolder scratch;
    FailNthStep check{n};
    AtomicWriteOptions options;
    options.stepCheck = std::ref(check);
    EXPECT_FALSE(WriteFileAtomically(scratch.path() / "values.ini", kNew, options));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  }
}

// The system's own refusals, without the step check.
TEST(AtomicWrite, AFolderThatCannotBeHadFailsWithTheSystemsWords) {
  ScratchFolder scratch;
  WriteText(scratch.path() / "plain", "a file, not a folder");
  const AtomicWriteResult blocked =
      WriteFileAtomically(scratch.path() / "plain" / "values.ini", kNew);
  EXPECT_FALSE(blocked);
  EXPECT_EQ(blocked.step, AtomicWriteStep::CreateFolder);
  EXPECT_NE(blocked.Describe().find("plain"), std::string::npos) << blocked.Describe();

  AtomicWriteOptions noFolders;
  noFolders.createFolders = false;
  const AtomicWriteResult missing =
      WriteFileAtomically(scratch.path() / "missing" / "values.ini", kNew, noFolders);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.step, AtomicWriteStep::CreateTemporary);
  EXPECT_FALSE(missing.reason.empty());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "missing"));
}

}  // namespace
}  // namespace velkorin
