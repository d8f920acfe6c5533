// The batch tool inside memory control groups: whatever the limit, a run of
// camera files ends in the memory message or succeeds, and is never killed
// for what it took; --jobs bounds how many pairs are decoded at once.

#include "tests/support/batchfoldertest.h"
#include "tests/support/controlgroup.h"
#include "tests/support/flatjpeg.h"
#include "tests/support/flatpng.h"
#include "tests/support/measuredbatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr unsigned long long kMiB = 1 << 20;
constexpr unsigned long long kLimits[] = {32 * kMiB, 64 * kMiB, 128 * kMiB,
                                          256 * kMiB, 1024 * kMiB};

// The address sanitizer's quarantine keeps freed blocks from the system,
// which no budget can see; the child keeps none.
bool KeepNoFreedBlocks() {
#if defined(__SANITIZE_ADDRESS__)
  const char *options = std::getenv("ASAN_OPTIONS");
  const std::string all =
      std::string(options ? options : "") + ":quarantine_size_mb=0";
  return setenv("ASAN_OPTIONS", all.c_str(), 1) == 0;
#else
  return true;
#endif
}

class BatchMemoryTest : public BatchFolderTest {
protected:
  // `count` pairs NAME_L.EXT and NAME_R.EXT in in/, links to the files
  // `left` and `right`.
  void LinkPairs(int count, const std::string &extension,
                 const std::string &left, const std::string &right) {
    fs::create_directories(Path("in"));
    const std::string leftEye = Path("left." + extension);
    const std::string rightEye = Path("right." + extension);
    WriteBytes(leftEye, left);
    WriteBytes(rightEye, right);
    for (int i = 0; i < count; ++i) {
      const std::string name = Path("in/p" + std::to_string(i));
      fs::create_hard_link(leftEye, name + "_L." + extension);
      fs::create_hard_link(rightEye, name + "_R." + extension);
    }
  }

  // The files of in/ whose names end in .mpo, all links to one file.
  void LinkStereoFiles(int count, const std::string &bytes) {
    fs::create_directories(Path("in"));
    WriteBytes(Path("stereo.mpo"), bytes);
    for (int i = 0; i < count; ++i)
      fs::create_hard_link(Path("stereo.mpo"),
                           Path("in/s" + std::to_string(i) + ".mpo"));
  }

  // tandem-batch --dir in out with `options`, in a group of `limit` bytes.
  MeasuredRun InGroup(unsigned long long limit,
                      std::vector<std::string> options) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow of what is allocated, an eighth more, and its
    // runtime's own memory, which grows with the workers' threads, lie
    // outside any budget the tool can keep.
    skipped = "the address sanitizer's memory is beyond the tool's budget";
    return {};
#endif
    ControlGroup group(ControlGroup::kMemory, limit);
    if (!group.Problem().empty()) {
      skipped = group.Problem();
      return {};
    }
    fs::remove_all(Path("out"));
    options.insert(options.end(), {"--dir", Path("in"), Path("out")});
    MeasuredRun run = RunBatchMeasured(
        folder, options, [&] { return KeepNoFreedBlocks() && group.Enter(); });
    run.peakBytes = static_cast<long long>(group.Peak());
    return run;
  }

  std::string skipped;
};

// Every pair the summary names as failed failed for want of memory.
testing::AssertionResult OnlyShortOfMemory(const std::string &err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.find("tandem-batch: failed: ") == 0 &&
        line.find(": not enough memory ") == std::string::npos)
      return testing::AssertionFailure() << line;
  return testing::AssertionSuccess();
}

// Made all, or refused some for want of memory, and never killed.
void ExpectMadeOrShortOfMemory(const MeasuredRun &run, int pairs) {
  ASSERT_TRUE(run.status == 0 || run.status == 1)
      << "status " << run.status << ", peak " << run.peakBytes / kMiB
      << " MiB\n"
      << run.err;
  if (run.status == 0) {
    EXPECT_TRUE(Has(run.err, std::to_string(pairs) + " made, 0 failed"));
  }
  EXPECT_TRUE(OnlyShortOfMemory(run.err));
}

// 15 workers at once on 24-megapixel eyes in files of 11 and 12 MB (their
// data lies after the end of the picture): the files read whole and the
// decoded pictures of all of them are far more than any of the groups holds.
// The files differ in size, as a camera's do, so that a block freed is not
// of the size of the next one. The overlap is kept narrow, so that writing
// the anaglyphs costs little.
TEST_F(BatchMemoryTest, JpegPairsWithFifteenJobsEndInAMessageOrAreMade) {
  const std::string eye = flatjpeg::Grey(6000, 4000);
  LinkPairs(15, "jpg", eye + std::string(12 * kMiB, '\0'),
            eye + std::string(11 * kMiB, '\0'));
  for (const unsigned long long limit : kLimits) {
    SCOPED_TRACE(limit / kMiB);
    const MeasuredRun run = InGroup(limit, {"--jobs", "15", "--dx", "5990"});
    if (!skipped.empty())
      GTEST_SKIP() << skipped;
    ExpectMadeOrShortOfMemory(run, 15);
  }
}

// Written as JPEG from eyes that are not all decoded as their rows are
// asked for (PNG and TGA eyes, JPEG eyes turned upright), each pair still
// takes its decoded pictures.
TEST_F(BatchMemoryTest, JpegPairsWrittenAsJpegEndInAMessageOrAreMade) {
  const std::string eye = flatjpeg::Oriented(flatjpeg::Grey(4000, 3000), 3);
  LinkPairs(15, "jpg", eye, eye);
  const MeasuredRun run =
      InGroup(512 * kMiB, {"--jobs", "15", "--format", "jpeg"});
  if (!skipped.empty())
    GTEST_SKIP() << skipped;
  ExpectMadeOrShortOfMemory(run, 15);
}

// JPEG eyes decoded as the anaglyph's rows need them, the anaglyph encoded
// as its rows are made: a pair of 24-megapixel eyes written as JPEG takes a
// few megabytes besides its files, so that fifteen such pairs are all made
// in a group of 64 MiB, one at a time or fifteen at once.
TEST_F(BatchMemoryTest, JpegPairsWrittenAsJpegAreAllMadeIn64MiB) {
  const std::string eye = flatjpeg::Grey(6000, 4000);
  LinkPairs(15, "jpg", eye, eye);
  for (const char *jobs : {"1", "15"}) {
    SCOPED_TRACE(jobs);
    const MeasuredRun run =
        InGroup(64 * kMiB, {"--jobs", jobs, "--format", "jpeg"});
    if (!skipped.empty())
      GTEST_SKIP() << skipped;
    ASSERT_EQ(run.status, 0) << "peak " << run.peakBytes / kMiB << " MiB\n"
                             << run.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")),
                            fs::directory_iterator()),
              15);
  }
}

// PNG pairs with one job per core: their files are read whole, then
// decoded.
TEST_F(BatchMemoryTest, PngPairsWithTheDefaultJobsEndInAMessageOrAreMade) {
  const std::string eye = FlatPng(6000, 4000);
  ASSERT_FALSE(eye.empty());
  LinkPairs(15, "png", eye + std::string(12 * kMiB, '\0'),
            eye + std::string(11 * kMiB, '\0'));
  for (const unsigned long long limit : {64 * kMiB, 1024 * kMiB}) {
    SCOPED_TRACE(limit / kMiB);
    const MeasuredRun run = InGroup(limit, {"--dx", "5990"});
    if (!skipped.empty())
      GTEST_SKIP() << skipped;
    ExpectMadeOrShortOfMemory(run, 15);
  }
}

// MPO files whose second picture is far larger than the first, which is
// all their first picture's header tells: each picture must be reckoned
// from its own header. The sizes differ, so none can be made.
TEST_F(BatchMemoryTest, MpoFilesWithAHugeSecondPictureAreNeverKilled) {
  LinkStereoFiles(
      9, flatjpeg::Mpo(flatjpeg::Grey(16, 16), flatjpeg::Grey(12000, 12000)));
  for (const unsigned long long limit : kLimits) {
    SCOPED_TRACE(limit / kMiB);
    const MeasuredRun run = InGroup(limit, {"--jobs", "4"});
    if (!skipped.empty())
      GTEST_SKIP() << skipped;
    ASSERT_EQ(run.status, 1) << "peak " << run.peakBytes / kMiB << " MiB\n"
                             << run.err;
    EXPECT_TRUE(Has(run.err, "0 made, 9 failed"));
    EXPECT_TRUE(Has(run.err, "Left & Right not same size!!!"));
  }
}

// An MPO whose second picture is turned upright by its EXIF orientation
// needs a second store that its first picture does not.
TEST_F(BatchMemoryTest, MpoFilesWithATurnedSecondPictureAreMadeInTheGroup) {
  LinkStereoFiles(
      9, flatjpeg::Mpo(flatjpeg::Grey(4000, 6000),
                       flatjpeg::Oriented(flatjpeg::Grey(6000, 4000), 6)));
  const MeasuredRun run = InGroup(1024 * kMiB, {"--jobs", "6", "--dy", "5990"});
  if (!skipped.empty())
    GTEST_SKIP() << skipped;
  ExpectMadeOrShortOfMemory(run, 9);
}

// --jobs bounds the pairs decoded at once: eight pairs one at a time take no
// more memory than one pair alone, two at a time no more than two pairs.
TEST_F(BatchMemoryTest, JobsBoundThePairsDecodedAtOnce) {
  // 9 MB a picture, 18 MB a pair.
  constexpr long long kPairBytes = 2 * 3 * 2000 * 1500;
  const std::string eye = flatjpeg::Grey(2000, 1500);
  LinkPairs(8, "jpg", eye, eye);
  fs::create_directories(Path("one"));
  fs::create_hard_link(Path("left.jpg"), Path("one/p_L.jpg"));
  fs::create_hard_link(Path("right.jpg"), Path("one/p_R.jpg"));
  const auto peak = [&](const std::string &in, const std::string &jobs) {
    fs::remove_all(Path("out"));
    const MeasuredRun run = RunBatchMeasured(
        folder, {"--jobs", jobs, "--dx", "1990", "--dir", in, Path("out")},
        KeepNoFreedBlocks);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.peakBytes;
  };
  const long long single = peak(Path("one"), "1");
  const long long oneAtATime = peak(Path("in"), "1");
  const long long twoAtATime = peak(Path("in"), "2");
  EXPECT_LT(oneAtATime, single + kPairBytes / 2);
  EXPECT_LT(twoAtATime, single + 3 * kPairBytes / 2);
}

} // namespace

// A wiggle holds both eyes whole and its frames in the making: pairs of
// 6-megapixel eyes written as WebP (lossy and lossless) and GIF wiggles,
// six at once, are made or end in the memory message, and are never killed,
// whatever the group's limit; a lone pair that cannot be made in it ends in
// the memory message, status 6.
TEST_F(BatchMemoryTest, WigglePairsEndInAMessageOrAreMade) {
  const std::string eye = flatjpeg::Grey(3000, 2000);
  LinkPairs(6, "jpg", eye, eye);
  const std::vector<std::string> formats[] = {
      {"--format", "webp"},
      {"--format", "webp", "--lossless"},
      {"--format", "gif"}};
  for (const unsigned long long limit : {64 * kMiB, 256 * kMiB})
    for (const std::vector<std::string> &format : formats) {
      SCOPED_TRACE(std::to_string(limit / kMiB) + " MiB " + format.back());
      std::vector<std::string> options = {"--layout", "wiggle", "--jobs", "6"};
      options.insert(options.end(), format.begin(), format.end());
      const MeasuredRun run = InGroup(limit, options);
      if (!skipped.empty())
        GTEST_SKIP() << skipped;
      ExpectMadeOrShortOfMemory(run, 6);
    }
  ControlGroup group(ControlGroup::kMemory, 64 * kMiB);
  const MeasuredRun lone =
      RunBatchMeasured(folder,
                       {"--layout", "wiggle", "--lossless", Path("left.jpg"),
                        Path("right.jpg"), Path("lone.webp")},
                       [&] { return KeepNoFreedBlocks() && group.Enter(); });
  EXPECT_EQ(lone.status, 6) << lone.err;
  EXPECT_TRUE(Has(lone.err, ": not enough memory "));
  EXPECT_FALSE(fs::exists(Path("lone.webp")));
}
