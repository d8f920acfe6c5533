// tandem-batch making a JPEG anaglyph of JPEG eyes decoded as their rows
// are asked for: the file of eyes decoded whole, whatever the eyes' files,
// orientations, shift and layout; and a damaged eye fails the pair as it
// does when its picture is decoded before anything is written.

#include "batch/formats/jpegencoder.h"
#include "platform/memorybytesink.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/drawnpicture.h"
#include "tests/support/flatjpeg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Jpeg(int width, int height, int seed) {
  MemoryByteSink sink;
  EXPECT_TRUE(EncodeJpeg(ViewOf(DrawnPicture(width, height, seed)), sink, 90,
                         ChromaSubsampling::k420)
                  .ok);
  return sink.bytes;
}

class BatchStreamedJpegTest : public BatchFolderTest {
protected:
  // Taller than the rows each eye keeps at once.
  static constexpr int kWidth = 61;
  static constexpr int kHeight = 230;

  std::string WriteFile(const std::string &name, const std::string &bytes) {
    EXPECT_TRUE(WriteBytes(Path(name), bytes));
    return Path(name);
  }

  // The folder's names but those tandem-batch's own output goes to.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
      if (entry.path().filename() != "batch.out" &&
          entry.path().filename() != "batch.err")
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Written to a file, the eyes are decoded as the anaglyph's rows need them;
// written to the standard output, they are decoded whole first.
TEST_F(BatchStreamedJpegTest, TheFileIsTheOneOfEyesDecodedWhole) {
  const std::string left = Jpeg(kWidth, kHeight, 1);
  const std::string right = Jpeg(kWidth, kHeight, 2);
  const struct {
    const char *what;
    std::vector<std::string> inputs;
  } pairs[] = {
      {"a pair", {WriteFile("l.jpg", left), WriteFile("r.jpg", right)}},
      {"an MPO file", {WriteFile("pair.mpo", flatjpeg::Mpo(left, right))}},
      {"mirrored eyes",
       {WriteFile("l2.jpg", flatjpeg::Oriented(left, 2)),
        WriteFile("r2.jpg", flatjpeg::Oriented(right, 2))}},
      {"eyes turned by 180 degrees, decoded whole",
       {WriteFile("l3.jpg", flatjpeg::Oriented(left, 3)),
        WriteFile("r3.jpg", flatjpeg::Oriented(right, 3))}},
      {"one eye mirrored, the other turned",
       {WriteFile("l2b.jpg", flatjpeg::Oriented(left, 2)),
        WriteFile("r6.jpg", flatjpeg::Oriented(Jpeg(kHeight, kWidth, 3), 6))}},
  };
  const std::vector<std::string> settings[] = {
      {"--colored", "--dx", "3", "--dy", "-40"},
      {"--layout", "sbs", "--dy", "25", "--dx", "-2"},
      {"--layout", "over-under", "--dy", "-7"},
      {"--method", "dubois", "--subsampling", "420", "--brightness", "20",
       "--swap"},
  };
  for (const auto &pair : pairs)
    for (const auto &options : settings) {
      SCOPED_TRACE(pair.what);
      SCOPED_TRACE(options[1]);
      std::vector<std::string> args = options;
      args.insert(args.end(), pair.inputs.begin(), pair.inputs.end());
      args.push_back(Path("out.jpg"));
      const BatchRun streamed = Batch(args);
      ASSERT_EQ(streamed.status, 0) << streamed.err;
      args.back() = "-";
      args.insert(args.begin(), {"--format", "jpeg"});
      const BatchRun whole = Batch(args);
      ASSERT_EQ(whole.status, 0) << whole.err;
      EXPECT_TRUE(ReadBytes(Path("out.jpg")) == whole.out);
    }
  // The files of the two eyes, from the same eyes, the same way.
  const std::vector<std::string> eyeSettings[] = {
      {"--dx", "3", "--dy", "-40"},
      {"--subsampling", "420", "--brightness", "20", "--swap", "--dy", "25"},
  };
  for (const char *format : {"mpo", "jps"})
    for (const auto &pair : pairs)
      for (const auto &options : eyeSettings) {
        SCOPED_TRACE(std::string(format) + ", " + pair.what);
        SCOPED_TRACE(options[1]);
        std::vector<std::string> args = options;
        args.insert(args.end(), pair.inputs.begin(), pair.inputs.end());
        args.push_back(Path(std::string("out.") + format));
        const BatchRun streamed = Batch(args);
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        args.back() = "-";
        args.insert(args.begin(), {"--format", format});
        const BatchRun whole = Batch(args);
        ASSERT_EQ(whole.status, 0) << whole.err;
        EXPECT_TRUE(ReadBytes(Path(std::string("out.") + format)) == whole.out);
      }
}

// Damaged past its first rows, cut short, or in CMYK: the status and the
// words of a pair decoded whole before anything is written, and nothing
// left behind; a file already at OUT stays as it was.
TEST_F(BatchStreamedJpegTest, ADamagedEyeFailsThePairAsBefore) {
  const std::string good = Jpeg(kWidth, kHeight, 4);
  std::string damaged = good;
  for (std::size_t at = good.size() * 3 / 4; at < good.size() * 3 / 4 + 30;
       ++at)
    damaged[at] = static_cast<char>(0xFF);
  const struct {
    const char *what;
    std::string left;
    std::string right;
    const char *words;
  } cases[] = {
      {"the left eye cut short", good.substr(0, good.size() / 2), good,
       "l.jpg: cannot be decoded: Premature end of JPEG file"},
      {"the right eye damaged", good, damaged, "r.jpg: cannot be decoded"},
      {"both eyes cut short, the left told", good.substr(0, good.size() / 2),
       good.substr(0, good.size() / 3), "l.jpg: cannot be decoded"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string left = WriteFile("l.jpg", c.left);
    const std::string right = WriteFile("r.jpg", c.right);
    for (const char *out : {"out.jpg", "out.mpo", "out.jps"})
      WriteFile(out, "an older file");
    const std::vector<std::string> before = Names();
    const BatchRun streamed = Batch({left, right, Path("out.jpg")});
    EXPECT_EQ(streamed.status, 12) << streamed.err;
    EXPECT_TRUE(Has(streamed.err, c.words));
    EXPECT_EQ(ReadBytes(Path("out.jpg")), "an older file");
    EXPECT_EQ(Names(), before);
    // So are the files of the two eyes, the streamed eyes' rows in them.
    for (const char *out : {"out.mpo", "out.jps"}) {
      SCOPED_TRACE(out);
      const BatchRun eyes = Batch({left, right, Path(out)});
      EXPECT_EQ(eyes.status, 12) << eyes.err;
      EXPECT_EQ(eyes.err, streamed.err);
      EXPECT_EQ(ReadBytes(Path(out)), "an older file");
      EXPECT_EQ(Names(), before);
    }
    for (const std::vector<std::string> &whole :
         {std::vector<std::string>{"--format", "jpeg", left, right, "-"},
          {left, right, Path("out.tga")}}) {
      SCOPED_TRACE(whole.back());
      const BatchRun run = Batch(whole);
      EXPECT_EQ(run.status, 12);
      EXPECT_EQ(run.err, streamed.err);
      EXPECT_EQ(Names(), before);
    }
    for (const std::vector<std::string> &aligned :
         {std::vector<std::string>{"--auto-only", left, right},
          {"--auto", left, right, Path("auto.jpg")}}) {
      SCOPED_TRACE(aligned.front());
      const BatchRun run = Batch(aligned);
      EXPECT_EQ(run.status, 12) << run.err;
      EXPECT_TRUE(Has(run.err, c.words));
      EXPECT_EQ(Names(), before);
    }
  }
}

} // namespace
