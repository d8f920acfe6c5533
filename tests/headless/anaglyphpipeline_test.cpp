/*
 * Holds the batch pipeline to the output of the window's own way of making an anaglyph, byte for
 * byte. ThroughCanvases loads both pictures whole, composes them and writes the result to memory;
 * ThroughPipeline gets the same files and composer but works from rows on a given number of
 * threads. The test writes a pair of small pictures and runs both ways over a table of settings,
 * with the right file whole and then cut.
 */
#include "batch/anaglyphpipeline.h"

#include "anaglyph/anaglyphrow.h"
#include "batch/picturesaver.h"
#include "batch/tgaeyerows.h"
#include "image/tgafilereader.h"
#include "image/tgafilewriter.h"
#include "platform/memorybytesink.h"
#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The file "Save 3d " writes after the two loads and "Zeb 3D", made through
// the canvases the window uses.
std::string ThroughCanvases(const std::string &leftPath,
                            const std::string &rightPath,
                            const AnaglyphComposer &composer) {
  TgaFileReader left, right;
  std::unique_ptr<LRMemoryDC> leftCanvas, rightCanvas;
  EXPECT_EQ(left.Open(leftPath.c_str()), Outcome::kOk);
  EXPECT_EQ(left.ReadPicture(leftCanvas, CanvasReuse::kReleaseFirst),
            Outcome::kOk);
  EXPECT_EQ(right.Open(rightPath.c_str()), Outcome::kOk);
  EXPECT_EQ(right.ReadPicture(rightCanvas, CanvasReuse::kReleaseFirst),
            Outcome::kOk);
  // The anaglyph takes its size from the right picture, and its header below comes from the right
  // file too.
  LRMemoryDC anaglyph(rightCanvas->Width(), rightCanvas->Height());
  composer.Compose(*leftCanvas, *rightCanvas, anaglyph);
  MemoryByteSink sink;
  const TgaFileWriter writer{right.Header(), composer.dx, composer.dy};
  // Both ways return this same word when writing fails, so a refusal by one matches just a refusal
  // by the other.
  if (writer.Write(sink, anaglyph) != Outcome::kOk)
    return "refused";
  return sink.bytes;
}

// Opens the files anew on each call, so no run depends on how far an earlier one had read.
std::string ThroughPipeline(const std::string &leftPath,
                            const std::string &rightPath,
                            const AnaglyphComposer &composer, int threads) {
  TgaEyeRows left, right;
  EXPECT_EQ(left.Open(leftPath.c_str()), Outcome::kOk);
  EXPECT_EQ(right.Open(rightPath.c_str()), Outcome::kOk);
  const AnaglyphPipeline pipeline(left, right, composer);
  MemoryByteSink sink;
  SaveSettings settings;
  settings.threads = threads;
  if (WriteAnaglyph(pipeline, right.Header(), settings, sink).outcome !=
      Outcome::kOk)
    return "refused";
  return sink.bytes;
}

// Every row order on each side, an image ID, a cut file, shifts of each sign
// and past the picture, both kinds and the brightness: the bytes the window
// writes.
class AnaglyphPipelineTest : public BatchFolderTest {};

TEST_F(AnaglyphPipelineTest, WritesTheBytesTheWindowWrites) {
  const std::string leftPath = Path("pipeline_l.tga");
  const std::string rightPath = Path("pipeline_r.tga");
  TgaFixture left;
  left.width = 11;
  left.height = 7;
  // Bit 5 of a TGA descriptor means the top row is stored first. The left file has it set and the
  // right one clear, so the two are read in opposite row orders.
  left.descriptor = 0x20;
  left.idLength = 5;
  TgaFixture right = left;
  right.descriptor = 0;
  right.idLength = 0;
  // A value with two different bytes, so a lost or swapped origin shows in the output.
  right.xOrigin = 0x1234;
  // Each channel stays within a byte over the 11 by 7 picture: at x 10, y 6 they are 230, 186 and
  // 140. None spills into its neighbour.
  right.color = [](int x, int y) {
    return static_cast<std::uint32_t>((x * 23) << 16 | (y * 31) << 8 |
                                      (200 - x * y));
  };
  // With a picture of 11 by 7, the shift -10, -6 leaves an overlap of one pixel, while dx 11 and
  // dy -7 leave none at all.
  const struct {
    int dx, dy, brightness, colored;
  } settings[] = {{0, 0, 0, 0},    {3, 0, 0, 1},     {-2, 1, 17, 0},
                  {5, -3, -40, 1}, {-10, -6, 50, 0}, {11, 0, 0, 0},
                  {0, -7, 0, 1}};
  for (const bool cut : {false, true}) {
    WriteBytes(leftPath, left.Bytes());
    const std::string rightBytes = right.Bytes();
    WriteBytes(rightPath,
               cut ? rightBytes.substr(0, rightBytes.size() - 40) : rightBytes);
    for (const auto &s : settings) {
      SCOPED_TRACE(testing::Message()
                   << "dx " << s.dx << " dy " << s.dy << " brightness "
                   << s.brightness << " colored " << s.colored
                   << (cut ? " cut" : ""));
      const AnaglyphComposer composer{AnaglyphComposer::RowFor(s.colored), s.dx,
                                      s.dy, s.brightness};
      const std::string expected =
          ThroughCanvases(leftPath, rightPath, composer);
      // One thread and several must give the same bytes, so the result may not depend on how the
      // rows are shared out. Comparing inside EXPECT_TRUE keeps binary data out of the failure
      // message.
      for (const int threads : {1, 3})
        EXPECT_TRUE(ThroughPipeline(leftPath, rightPath, composer, threads) ==
                    expected)
            << threads << " threads";
    }
  }
}

} // namespace
