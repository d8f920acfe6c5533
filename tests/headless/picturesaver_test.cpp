#include "batch/picturesaver.h"

#include "anaglyph/anaglyphrow.h"
#include "batch/tgaeyerows.h"
#include "platform/bytesink.h"
#include "tests/support/filebytes.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class PictureSaverTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "picturesaver.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    target = folder + "/pair_3D.tga";
    WriteBytes(target, "the earlier anaglyph");
  }
  void TearDown() override { fs::remove_all(folder); }

  // Saves "new anaglyph" at the target, leaving the commit to `later`.
  SaveResult SaveLater(PendingCommit &later) const {
    const std::string content = "new anaglyph";
    return SaveFile(
        target, content.size(),
        [&](ByteSink &sink) {
          return sink.Write(content.data(), content.size())
                     ? SaveResult{}
                     : SaveResult{Outcome::kWriteFailed, {}};
        },
        &later);
  }
  std::ptrdiff_t Entries(const std::string &in) const {
    return std::distance(fs::directory_iterator(in), {});
  }

  std::string folder;
  std::string target;
};

// Until its commit, the file at the path is the earlier one; the commit,
// on another thread, puts the new one there; one dropped leaves nothing.
TEST_F(PictureSaverTest, TargetChangesOnlyAtTheCommit) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    WriteBytes(target, "the earlier anaglyph");
    {
      PendingCommit later;
      ASSERT_EQ(SaveLater(later).outcome, Outcome::kOk);
      ASSERT_TRUE(later.Pending());
      EXPECT_EQ(ReadBytes(target), "the earlier anaglyph");
      if (commit) {
        SaveResult committed{Outcome::kCannotOpen, {}};
        std::thread([&] { committed = later.Commit(); }).join();
        EXPECT_EQ(committed.outcome, Outcome::kOk);
        EXPECT_FALSE(later.Pending());
      }
    }
    EXPECT_EQ(ReadBytes(target),
              commit ? "new anaglyph" : "the earlier anaglyph");
    EXPECT_EQ(Entries(folder), 1) << "no temporary file";
  }
}

// A commit that fails is the save's failure, as it would have been at once.
TEST_F(PictureSaverTest, FailedCommitIsAWriteFailure) {
  PendingCommit later;
  ASSERT_EQ(SaveLater(later).outcome, Outcome::kOk);
  const std::string moved = folder + ".moved";
  fs::rename(folder, moved);
  EXPECT_EQ(later.Commit().outcome, Outcome::kWriteFailed);
  EXPECT_EQ(ReadBytes(moved + "/pair_3D.tga"), "the earlier anaglyph");
  EXPECT_EQ(Entries(moved), 1) << "no temporary file";
  fs::rename(moved, folder);
}

int Threads() {
  return static_cast<int>(
      std::distance(fs::directory_iterator("/proc/self/task"), {}));
}

// Notes the most threads the process had while the bytes came.
class ThreadCountingSink : public ByteSink {
public:
  bool Write(const void *, std::size_t) override {
    most = std::max(most, Threads());
    return true;
  }
  int most = 0;
};

// A folder run gives each pair a share of the cores; a pair asked to make
// its rows on one thread starts none beside the caller's.
TEST_F(PictureSaverTest, AnaglyphRowsTakeTheThreadsAsked) {
  TgaFixture eye;
  eye.width = 1000;
  eye.height = 1500;
  ASSERT_TRUE(eye.Write(folder + "/l.tga"));
  ASSERT_TRUE(eye.Write(folder + "/r.tga"));
  TgaEyeRows left, right;
  ASSERT_EQ(left.Open((folder + "/l.tga").c_str()), Outcome::kOk);
  ASSERT_EQ(right.Open((folder + "/r.tga").c_str()), Outcome::kOk);
  const AnaglyphPipeline pipeline(left, right, {ComposeColoredRow, 3, 1, 0});
  const int before = Threads();
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SaveSettings settings;
    settings.threads = threads;
    ThreadCountingSink sink;
    EXPECT_EQ(WriteAnaglyph(pipeline, right.Header(), settings, sink).outcome,
              Outcome::kOk);
    if (threads == 1)
      EXPECT_EQ(sink.most, before);
    else
      EXPECT_GT(sink.most, before);
  }
}

} // namespace
