// A process killed at each point of an atomic write: the file is the old one or the new one,
// whole, and whatever the dead process left beside it can never be taken for the file.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/atomic_file.h"
#include "tests/platform/scratch_folder.h"

namespace velkorin {
namespace {

using testing::ReadText;
using testing::ScratchFolder;
using testing::WriteText;

TEST(AtomicWriteCrash, AKillBeforeAnyStepLeavesTheOldFileOrTheNewWhole) {
  const std::string kOld = "old=1\n";
  const std::string kNew = "new=2\n" + std::string(70000, 'x') + "\n";
  // Dying as step n is about to run, for every step, and once more after the last.
  for (int n = 1; n <= kAtomicWriteSteps + 1; ++n) {
    SCOPED_TRACE("killed before step " + std::to_string(n));
    ScratchFolder scratch;
    const auto file = scratch.path() / "values.ini";
    WriteText(file, kOld);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int asked = 0;
      AtomicWriteOptions options;
      options.stepCheck = [&](AtomicWriteStep) {
        if (++asked == n)
          ::_exit(0);
        return true;
      };
      WriteFileAtomically(file, kNew, options);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const std::string now = ReadText(file);
    EXPECT_TRUE(now == kOld || now == kNew) << now.size() << " bytes";
    // The rename is the moment the new text arrives: not before.
    EXPECT_EQ(now == kNew, n > static_cast<int>(AtomicWriteStep::Rename) + 1);
    for (const std::string& name : testing::Listing(scratch.path())) {
      if (name != "values.ini") {
        EXPECT_EQ(name.front(), '.') << name;
        EXPECT_EQ(name.rfind(".values.ini.", 0), 0u) << name;
      }
    }
    // What was left does not stand in the way of the next write.
    ASSERT_TRUE(WriteFileAtomically(file, kOld + "again\n"));
    EXPECT_EQ(ReadText(file), kOld + "again\n");
  }
}

}  // namespace
}  // namespace velkorin
