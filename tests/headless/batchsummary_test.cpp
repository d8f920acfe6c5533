// What tandem-batch --dir says at the end, and what it writes each pair as.

#include "tests/support/batchfoldertest.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These tests run the tool over whole folders and judge it by its exit status, its messages and
// the files it leaves. A test fills the folder "in" with pairs and strays, calls Batch with --dir,
// then searches the captured error text with Has or LinesStarting. The last test also makes each
// pair by itself and compares the bytes with the folder run's file.
const std::string kSamples = LUMIVEX_SOURCE_DIR "/samples/";

using BatchSummaryTest = BatchFolderTest;

// One grey over the whole picture leaves no detail to match between the eyes, which is what makes
// --auto fail to align them.
TgaFixture Flat(int width, int height) {
  TgaFixture flat;
  flat.width = width;
  flat.height = height;
  flat.color = [](int, int) { return 0x808080u; };
  return flat;
}

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStarting(const std::string &text,
                                       const std::string &prefix) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // The minimum turns npos into the text's size, so a last line without a newline still counts.
    // For "a\nb" the ends are 1 and 3, and `at` goes 0, 2, 4, which stops the loop. A newline at
    // the very end adds no empty line.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    // Searching backwards from position 0 can only match at the line's start. An empty prefix
    // matches every line.
    if (line.rfind(prefix, 0) == 0)
      lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST_F(BatchSummaryTest, CountsTheFilesSkippedAndNamesThemWhenVerbose) {
  // Pairs a and b are the two made. The three skipped are a_3D.tga, notes.txt and the folder sub,
  // which counts once; the lone left eye inside it is not a failure.
  for (const char *name : {"in/a_L.tga", "in/a_R.tga", "in/b_L.tga",
                           "in/b_R.tga", "in/a_3D.tga", "in/sub/c_L.tga"})
    Write(name, TgaFixture{});
  ASSERT_TRUE(WriteBytes(Path("in/notes.txt"), "not a picture"));

  const BatchRun quiet = Batch({"--dir", Path("in"), Path("out")});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_TRUE(Has(quiet.err, "2 made, 0 failed, 3 files skipped"));
  EXPECT_TRUE(LinesStarting(quiet.err, "tandem-batch: skipped:").empty());

  const BatchRun verbose =
      Batch({"--verbose", "--dir", Path("in"), Path("out")});
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  // The whole list is compared, so the order of the names matters too.
  EXPECT_EQ(LinesStarting(verbose.err, "tandem-batch: skipped:"),
            (std::vector<std::string>{
                "tandem-batch: skipped: " + Path("in/a_3D.tga"),
                "tandem-batch: skipped: " + Path("in/notes.txt"),
                "tandem-batch: skipped: " + Path("in/sub") + " (a folder)"}));
}

TEST_F(BatchSummaryTest, PairsThatCouldNotBeAlignedAreCountedApart) {
  // lone_L.tga has no right eye: it is the one failure in both cases and the reason the status is
  // 1.
  for (const char *name : {"in/a_L.tga", "in/a_R.tga", "in/b_L.tga",
                           "in/b_R.tga", "in/lone_L.tga"})
    Write(name, Flat(300, 200));
  const struct {
    std::vector<std::string> options;
    std::string counts;
  } cases[] = {
      {{"--auto"}, "2 made (2 not aligned), 1 failed, 0 files skipped"},
      {{}, "2 made, 1 failed, 0 files skipped"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.counts);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--dir", Path("in"), Path("out")});
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 1);
    // The counts must open the line, so "2 made, 1 failed" cannot be met by "2 made (2 not
    // aligned), 1 failed".
    EXPECT_EQ(LinesStarting(run.err, "tandem-batch: " + c.counts).size(), 1u)
        << run.err;
  }
}

// An OUTDIR that cannot be made is said once, with the system's reason,
// not as one failure a pair.
TEST_F(BatchSummaryTest, AnOutdirThatCannotBeMadeIsOneError) {
  Write("in/a_L.tga", TgaFixture{});
  Write("in/a_R.tga", TgaFixture{});
  Write("in/b_L.tga", TgaFixture{});
  Write("in/b_R.tga", TgaFixture{});
  ASSERT_TRUE(WriteBytes(Path("file"), "a file, not a folder"));
  // First OUTDIR is itself a file, then its parent is one.
  for (const std::string &out : {Path("file"), Path("file/out")}) {
    SCOPED_TRACE(out);
    const BatchRun run = Batch({"--dir", Path("in"), out});
    EXPECT_EQ(run.status, 8);
    // The empty prefix counts all lines, so nothing else may be printed.
    EXPECT_EQ(LinesStarting(run.err, "").size(), 1u) << run.err;
    EXPECT_TRUE(
        Has(run.err, "tandem-batch: " + out + ": the folder cannot be made ("));
    EXPECT_EQ(ReadBytes(Path("file")), "a file, not a folder");
  }
}

// Camera files give JPEG anaglyphs, PNG pairs PNG ones and TGA pairs the
// window's TGA files, each the file that pair alone gives; --format sets
// one format for all.
TEST_F(BatchSummaryTest, EachPairIsWrittenAsItsOwnKindUnlessFormatSaysOne) {
  fs::create_directories(Path("in"));
  const struct {
    const char *from;
    const char *to;
  } copies[] = {
      {"aloe_L.jpg", "in/a_L.jpg"}, {"aloe_R.jpg", "in/a_R.JPEG"},
      {"aloe.mpo", "in/b.mpo"},     {"aloe_L.tga", "in/d_L.tga"},
      {"aloe_R.tga", "in/d_R.tga"}, {"aloe_R.tga", "in/e_R.tga"},
  };
  // Pair e mixes a PNG left eye, copied in below once --split has made it, with a TGA right eye;
  // PNG is expected for it.
  for (const auto &copy : copies)
    fs::copy_file(kSamples + copy.from, Path(copy.to));
  ASSERT_EQ(Batch({"--split", kSamples + "aloe.mpo", Path("in/c_L.png"),
                   Path("in/c_R.png")})
                .status,
            0);
  fs::copy_file(Path("in/c_L.png"), Path("in/e_L.png"));

  const BatchRun run =
      Batch({"--quality", "80", "--dir", Path("in"), Path("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> made;
  for (const auto &entry : fs::directory_iterator(Path("out")))
    made.push_back(entry.path().filename().string());
  // A directory iterator gives names in no set order.
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"a_3D.jpg", "b_3D.jpg", "c_3D.png",
                                            "d_3D.tga", "e_3D.png"}));
  const struct {
    std::vector<std::string> alone;
    const char *made;
  } pairs[] = {
      {{Path("in/a_L.jpg"), Path("in/a_R.JPEG"), Path("one.jpg")},
       "out/a_3D.jpg"},
      {{Path("in/b.mpo"), Path("one.jpg")}, "out/b_3D.jpg"},
      {{Path("in/c_L.png"), Path("in/c_R.png"), Path("one.png")},
       "out/c_3D.png"},
      {{Path("in/d_L.tga"), Path("in/d_R.tga"), Path("one.tga")},
       "out/d_3D.tga"},
      {{Path("in/e_L.png"), Path("in/e_R.tga"), Path("one.png")},
       "out/e_3D.png"},
  };
  for (const auto &pair : pairs) {
    SCOPED_TRACE(pair.made);
    std::vector<std::string> args = {"--quality", "80"};
    // The folder run takes --quality although some of its files are PNG, but for a single PNG
    // output it is a usage error.
    if (pair.alone.back() != Path("one.jpg"))
      args.clear();
    args.insert(args.end(), pair.alone.begin(), pair.alone.end());
    ASSERT_EQ(Batch(args).status, 0);
    // Comparing inside EXPECT_TRUE keeps the binary contents out of a failure message.
    EXPECT_TRUE(ReadBytes(Path(pair.made)) == ReadBytes(pair.alone.back()));
  }

  const BatchRun all =
      Batch({"--format", "tga", "--dir", Path("in"), Path("tga")});
  ASSERT_EQ(all.status, 0) << all.err;
  for (const char *name : {"a", "b", "c", "d", "e"})
    EXPECT_TRUE(fs::exists(Path("tga/") + name + "_3D.tga")) << name;
}

} // namespace
