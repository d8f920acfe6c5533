#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status of a failed write, and what is said of it: the window's
// notice, and the system's reason.
constexpr int kWriteFailed = 9;

// tandem-batch on a disk whose syncs fail (EIO from fdatasync, through a
// preloaded library): no save counts as made, and a file that is replaced
// keeps its old content.
class FailedSyncTest : public BatchFolderTest {
protected:
  void SetUp() override {
    BatchFolderTest::SetUp();
    for (const char *side : {"L", "R"})
      for (const char *name : {"a", "b"})
        Write(std::string("in/") + name + "_" + side + ".tga", TgaFixture{});
    left = Path("in/a_L.tga");
    right = Path("in/a_R.tga");
  }

  BatchRun FailingSyncs(const std::vector<std::string> &args) {
    return BatchPreloading(FAILING_SYNC_LIBRARY, args);
  }

  // The names in the folder that start with `prefix`.
  std::vector<std::string> Named(const std::string &in,
                                 const std::string &prefix) const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(in))
      if (entry.path().filename().string().rfind(prefix, 0) == 0)
        names.push_back(entry.path().filename());
    return names;
  }

  std::string left;
  std::string right;
};

TEST_F(FailedSyncTest, OnePairFailsWithStatus9AndKeepsTheOldFile) {
  const std::string old = "the earlier picture";
  const struct {
    const char *what;
    // What the target holds first; nothing when absent.
    const char *content;
    // A second name for it, which makes the save write it in place.
    bool linked;
  } cases[] = {
      {"a new file", nullptr, false},
      {"a file replaced", old.c_str(), false},
      {"a file written in place", old.c_str(), true},
  };
  const std::string out = Path("out.tga");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(out);
    fs::remove(Path("other-name.tga"));
    if (c.content)
      WriteBytes(out, c.content);
    if (c.linked)
      fs::create_hard_link(out, Path("other-name.tga"));

    const BatchRun run = FailingSyncs({left, right, out});
    EXPECT_EQ(run.status, kWriteFailed) << run.err;
    EXPECT_TRUE(Has(run.err, out + ": Error in data!!! (Input/output error)"));
    // A file written in place holds what was written before the failure.
    if (!c.linked) {
      EXPECT_EQ(ReadBytes(out), c.content ? old : "");
    }
    EXPECT_EQ(fs::exists(out), c.content != nullptr);
    EXPECT_TRUE(Named(folder, ".out.tga.").empty()) << "temporary file left";
  }
  // Without the preload the same save is made.
  EXPECT_EQ(Batch({left, right, out}).status, 0);
}

TEST_F(FailedSyncTest, FolderCountsNoPairMadeAndKeepsTheOldFile) {
  for (const char *format : {"tga", "jpeg"}) {
    SCOPED_TRACE(format);
    const std::string extension = format == std::string("tga") ? "tga" : "jpg";
    const std::string out = Path(std::string("out-") + format);
    fs::create_directory(out);
    const std::string kept = out + "/a_3D." + extension;
    WriteBytes(kept, "the earlier picture");

    const BatchRun run =
        FailingSyncs({"--dir", Path("in"), out, "--format", format});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "0 made, 2 failed"));
    for (const char *name : {"a", "b"})
      EXPECT_TRUE(Has(run.err, "failed: " + out + "/" + name + "_3D." +
                                   extension +
                                   ": Error in data!!! (Input/output error)"));
    EXPECT_EQ(ReadBytes(kept), "the earlier picture");
    EXPECT_EQ(Named(out, ""), std::vector<std::string>{"a_3D." + extension})
        << "only the earlier file is there";
  }
}

} // namespace
