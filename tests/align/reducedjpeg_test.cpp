// --auto on JPEG eyes large enough for the decoder to reduce them first
// (DCT scaling): what it finds, turned back into the full-size eyes'
// pixels, is what the same pictures as TGA files give, which are matched
// at full size.

#include "batch/formats/jpegencoder.h"
#include "batch/reducedalignment.h"
#include "platform/memorybytesink.h"
#include "tests/align/stereoeye.h"
#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The shared pair's eye at twice its size.
StereoEye Doubled(const char *path) {
  const StereoEye eye = ReadTgaEye(path);
  StereoEye big = BlankEye(2 * eye.width, 2 * eye.height);
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x)
      std::copy_n(eye.At(x / 2, y / 2), 3, big.At(x, y));
  return big;
}

// The figures of the "auto: fit:" line that --auto-only prints.
struct Fit {
  double offset = 0;
  double rotation = 0;
  double scale = 0;
  double window = 0;
};

bool ReadFit(const std::string &err, Fit &fit) {
  const std::size_t at = err.find("auto: fit: offset ");
  if (at == std::string::npos)
    return false;
  const char *text = err.c_str() + at;
  const auto number = [&](const char *name, double &value) {
    const char *found = std::strstr(text, name);
    if (!found)
      return false;
    value = std::strtod(found + std::strlen(name), nullptr);
    return true;
  };
  return number("offset ", fit.offset) && number("rotation ", fit.rotation) &&
         number("scale ", fit.scale) && number("window ", fit.window);
}

class ReducedJpegTest : public BatchFolderTest {
protected:
  // The eye cut by 40 pixels on every side, as TGA and as JPEG (4:4:4 at
  // quality 95).
  void WriteEye(const std::string &name, const StereoEye &eye) {
    constexpr int kMargin = 40;
    StereoEye cut = BlankEye(eye.width - 2 * kMargin, eye.height - 2 * kMargin);
    for (int y = 0; y < cut.height; ++y)
      std::copy_n(eye.At(kMargin, y + kMargin), 3 * cut.width, cut.At(0, y));
    TgaFixture fixture;
    fixture.width = cut.width;
    fixture.height = cut.height;
    fixture.descriptor = 0x20;
    fixture.color = [&cut](int x, int y) {
      const std::uint8_t *p = cut.At(x, y);
      return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    };
    Write(name + ".tga", fixture);
    MemoryByteSink jpeg;
    ASSERT_TRUE(EncodeJpeg(cut.View(), jpeg, 95).ok);
    ASSERT_TRUE(WriteBytes(Path(name + ".jpg"), jpeg.bytes));
  }
};

TEST_F(ReducedJpegTest, FindsWhatTheFullSizeEyesGive) {
  const StereoEye left = Doubled(LUMIVEX_DATA_DIR "/aloe_L.tga");
  const StereoEye right = Doubled(LUMIVEX_DATA_DIR "/aloe_R.tga");
  ASSERT_GT(left.width, 0);
  // Large enough to be matched on copies decoded at half their size.
  ASSERT_EQ(AlignmentReduction(left.width - 80, left.height - 80), 2);
  WriteEye("r", right);
  const struct {
    double degrees, scale, down;
  } cases[] = {{0, 1, 7}, {1.2, 1.01, -3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.degrees);
    WriteEye("l", WarpedEye(left, c.degrees, c.scale, c.down));
    Fit fits[2];
    const char *kinds[2] = {".tga", ".jpg"};
    for (int k = 0; k < 2; ++k) {
      const BatchRun run =
          Batch({"--auto-only", Path(std::string("l") + kinds[k]),
                 Path(std::string("r") + kinds[k])});
      ASSERT_EQ(run.status, 0) << run.err;
      ASSERT_TRUE(ReadFit(run.out, fits[k])) << run.out << run.err;
    }
    EXPECT_NEAR(fits[1].offset, fits[0].offset, 0.5);
    EXPECT_NEAR(fits[1].rotation, fits[0].rotation, 0.05);
    EXPECT_NEAR(fits[1].scale, fits[0].scale, 0.05);
    EXPECT_NEAR(fits[1].window, fits[0].window, 2);
  }
}

// Offsets and disparities grow with the picture, turns and sizes do not,
// the keystone's terms (per pixel squared) shrink.
TEST(ReducedAlignment, TurnsTheFitIntoFullSizePixels) {
  PairAlignment found;
  found.model = {1.5, 0.01, -0.02, 4e-6, -8e-6};
  found.verticalOffset = 1.5;
  found.rotationDegrees = 0.7;
  found.scale = 1.01;
  found.horizontalShift = -31;
  found.residual = 0.2;
  found.residualBefore = 0.9;
  const PairAlignment full = AtFullSize(found, 4);
  EXPECT_DOUBLE_EQ(full.model.offset, 6);
  EXPECT_DOUBLE_EQ(full.model.perX, 0.01);
  EXPECT_DOUBLE_EQ(full.model.perY, -0.02);
  EXPECT_DOUBLE_EQ(full.model.perXY, 1e-6);
  EXPECT_DOUBLE_EQ(full.model.perYY, -2e-6);
  EXPECT_DOUBLE_EQ(full.verticalOffset, 6);
  EXPECT_DOUBLE_EQ(full.rotationDegrees, 0.7);
  EXPECT_DOUBLE_EQ(full.scale, 1.01);
  EXPECT_EQ(full.horizontalShift, -124);
  EXPECT_DOUBLE_EQ(full.residual, 0.8);
  EXPECT_DOUBLE_EQ(full.residualBefore, 3.6);
  // The picture at full size at x, y moves as the reduced one at x/4, y/4.
  for (const double x : {-800.0, 0.0, 1200.0})
    for (const double y : {-600.0, 500.0})
      EXPECT_NEAR(full.model.At(x, y), 4 * found.model.At(x / 4, y / 4), 1e-9);
  const struct {
    int width, height, reduction;
  } sizes[] = {{1282, 1110, 1},
               {2400, 1800, 2},
               {6000, 4000, 4},
               {12000, 8000, 8},
               {24000, 16000, 8}};
  for (const auto &s : sizes)
    EXPECT_EQ(AlignmentReduction(s.width, s.height), s.reduction) << s.width;
}

} // namespace
