#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kShortOfMemory = 6;
const std::string kOld = "the earlier picture";

// tandem-batch when libjpeg's memory manager gets no memory (through a
// preloaded library) while it writes a JPEG file: the memory message and its
// status, not a failed write; the old file kept, no temporary file left.
class ShortJpegMemoryTest : public BatchFolderTest {
protected:
  BatchRun ShortOfJpegMemory(const std::vector<std::string> &args) {
    return BatchPreloading(SHORT_JPEG_MEMORY_LIBRARY, args);
  }
  // Whether the folder holds only `names`.
  bool Holds(const std::string &in, std::vector<std::string> names) const {
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(in))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    return found == names;
  }
};

TEST_F(ShortJpegMemoryTest, WritingAJpegFileFailsAsAShortageOfMemory) {
  const std::string left = Write("in/a_L.tga", TgaFixture{});
  const std::string right = Write("in/a_R.tga", TgaFixture{});
  const struct {
    const char *what;
    std::vector<std::string> options;
  } cases[] = {
      {"an anaglyph", {}},
      {"side by side", {"--layout", "sbs"}},
      {"the eyes of --split", {"--split"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    const std::string out = Path("out/made.jpg");
    WriteBytes(out, kOld);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {left, right, out});
    if (c.options == std::vector<std::string>{"--split"})
      args.push_back(Path("out/right.jpg"));

    const BatchRun run = ShortOfJpegMemory(args);
    EXPECT_EQ(run.status, kShortOfMemory) << run.err;
    EXPECT_TRUE(Has(run.err, "not enough memory")) << run.err;
    EXPECT_EQ(ReadBytes(out), kOld);
    EXPECT_TRUE(Holds(Path("out"), {"made.jpg"})) << "temporary file left";
  }
  // Without the preload the same file is made.
  EXPECT_EQ(Batch({left, right, Path("out/made.jpg")}).status, 0);
}

} // namespace
