// tandem-batch gives every file of the shared TGA suite the window's
// verdict: the file is made into an anaglyph where the window loads it, and
// refused with the window's notice and that refusal's own exit status where
// the window refuses it, whatever the file holds.

#include "image/outcome.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/tgamanifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class TgaSuiteBatchTest : public BatchFolderTest {};

TEST_F(TgaSuiteBatchTest, EveryFileGetsTheWindowsVerdict) {
  const std::vector<TgaSuiteEntry> entries = ReadTgaManifest();
  ASSERT_GT(entries.size(), 0u) << "no corpus at " << TgaSuiteFolder();
  std::size_t agreeing = 0;
  for (const TgaSuiteEntry &e : entries) {
    SCOPED_TRACE(e.path + ": " + e.verdict);
    const int code = TgaVerdictCode(e.verdict);
    ASSERT_GE(code, 0);
    const Outcome expected = OutcomeOf(Operation::kLoad, code);
    const std::string file = TgaSuiteFolder() + e.path;
    const BatchRun run = Batch({file, file, Path("out.tga")});
    const bool made = std::filesystem::exists(Path("out.tga"));
    std::filesystem::remove(Path("out.tga"));
    const std::string notice =
        expected == Outcome::kOk ? "" : InfoOf(expected).notice;
    const bool agrees = run.status == InfoOf(expected).batchStatus &&
                        made == (expected == Outcome::kOk) &&
                        (notice.empty() ? run.err.empty()
                                        : run.err.find(": " + notice + "\n") !=
                                              std::string::npos);
    EXPECT_TRUE(agrees) << "status " << run.status << ", expected "
                        << InfoOf(expected).batchStatus << "; " << run.err;
    agreeing += agrees;
  }
  std::printf("tga-suite: %zu files, %zu given the window's verdict\n",
              entries.size(), agreeing);
}

} // namespace
