// A save that fails says the window's words and then why, in the system's
// words where the system refused it.

#include "tests/support/batchfoldertest.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using SaveReasonsTest = BatchFolderTest;

TEST_F(SaveReasonsTest, AFailedSaveSaysTheNoticeAndTheReason) {
  const std::string l = Write("l.tga", TgaFixture{});
  const std::string r = Write("r.tga", TgaFixture{});
  const std::string kept = Write("kept.tga", TgaFixture{});
  // Without write permission the system refuses the file with "Permission denied", the reason the
  // second case expects.
  ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
  const struct {
    // /dev/full fails each write with "No space left on device", which gives a full disk without
    // filling one.
    std::vector<std::string> args;
    // Where the standard output goes; caught when empty.
    std::string out;
    // 8 goes with a file that cannot be made, 9 with picture data that cannot be written or made.
    int status;
    std::string message;
  } cases[] = {
      {{l, r, "-"},
       "/dev/full",
       9,
       "tandem-batch: -: Error in data!!! (No space left on device)\n"},
      {{l, r, kept},
       "",
       8,
       "tandem-batch: " + kept + ": Fill not Made!!! (Permission denied)\n"},
      {{"--dx", "6", l, r, Path("o.tga")},
       "",
       9,
       "tandem-batch: " + Path("o.tga") +
           ": Error in data!!! (the shift leaves no overlap)\n"},
      {{"--split", "--dy", "-5", l, r, Path("a.tga"), Path("b.tga")},
       "",
       9,
       "tandem-batch: " + Path("a.tga") +
           ": Error in data!!! (the shift leaves no overlap)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const BatchRun run = RunBatch(folder, c.args, c.out);
    EXPECT_EQ(run.status, c.status);
    // The whole error output is compared, so an extra line fails too; the split case names two
    // files but expects one message, about the first.
    EXPECT_EQ(run.err, c.message);
  }
  // The refused file must keep its bytes, and the shifts without overlap must leave no output
  // behind, not even an empty one.
  EXPECT_TRUE(ReadBytes(kept) == TgaFixture{}.Bytes());
  for (const char *made : {"o.tga", "a.tga", "b.tga"})
    EXPECT_FALSE(fs::exists(Path(made))) << made;
}

} // namespace
