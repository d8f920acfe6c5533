// Every layout beside the anaglyph, pixel for pixel against its definition:
// the overlap of the shifted eyes (and of the crop), each eye's part beside,
// above, squeezed to half or interleaved with the other's, the brightness
// added to each channel; written as TGA in either row order.

#include "batch/anaglyphpipeline.h"

#include "batch/decodedeyerows.h"
#include "batch/picturesaver.h"
#include "platform/memorybytesink.h"
#include "tests/support/layoutdefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

// An eye whose every pixel differs from its neighbours and from the other
// eye's, with a colour of its own in each corner: black, white, pure red and
// pure blue in the left eye, the other way round in the right one, so that
// the brightness meets both ends of the range.
Bgr EyePixel(bool leftEye, int width, int height, int x, int y) {
  const bool right = x == width - 1;
  const bool bottom = y == height - 1;
  const Bgr corners[2][4] = {
      {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}},
      {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}}};
  if ((x == 0 || right) && (y == 0 || bottom))
    return corners[leftEye ? 0 : 1][2 * bottom + right];
  const std::uint32_t bits = Mix(static_cast<std::uint32_t>(
      (leftEye ? 1 : 2) * 1000003 + 1009 * x + y * 7919));
  return {static_cast<int>(bits & 0xFF), static_cast<int>(bits >> 8 & 0xFF),
          static_cast<int>(bits >> 16 & 0xFF)};
}

LayoutDefinition::Eye Eye(bool leftEye, int width, int height) {
  return [=](int x, int y) { return EyePixel(leftEye, width, height, x, y); };
}

DecodedPicture EyePicture(bool leftEye, int width, int height) {
  DecodedPicture picture;
  EXPECT_TRUE(AllocatePicture(width, height, picture).Ok());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Bgr p = EyePixel(leftEye, width, height, x, y);
      std::uint8_t *at = picture.Row(y) + 3 * x;
      at[0] = static_cast<std::uint8_t>(p.b);
      at[1] = static_cast<std::uint8_t>(p.g);
      at[2] = static_cast<std::uint8_t>(p.r);
    }
  return picture;
}

// Every row the pipeline makes against the definition; the first few wrong
// pixels are named.
void ExpectLayout(const AnaglyphPipeline &pipeline,
                  const LayoutDefinition &want, StereoLayout layout) {
  ASSERT_EQ(pipeline.Columns(), want.Columns(layout));
  ASSERT_EQ(pipeline.Rows(), want.Rows(layout));
  AnaglyphPipeline::Scratch scratch(pipeline);
  std::vector<std::uint8_t> row(
      3 * static_cast<std::size_t>(std::max(pipeline.Columns(), 1)));
  int wrong = 0;
  for (int y = 0; y < pipeline.Rows(); ++y) {
    pipeline.Row(y, scratch, row.data());
    for (int x = 0; x < pipeline.Columns() && wrong < 5; ++x) {
      const Bgr made{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      const Bgr expected = want.At(layout, x, y);
      if (made == expected)
        continue;
      ++wrong;
      ADD_FAILURE() << "(" << x << ", " << y << "): " << made.b << " " << made.g
                    << " " << made.r << " instead of " << expected.b << " "
                    << expected.g << " " << expected.r;
    }
  }
}

TEST(StereoLayoutsTest, EveryLayoutFollowsItsDefinition) {
  const struct {
    int width, height;
  } sizes[] = {{6, 5}, {7, 5}, {6, 7}, {9, 8}, {53, 6}};
  const struct { int dx, dy; } shifts[] = {{0, 0}, {2, -1}, {-3, 2}};
  const std::optional<CropRect> crops[] = {std::nullopt, CropRect{1, 1, 4, 3},
                                           CropRect{2, 0, 5, 6}};
  for (const auto &size : sizes) {
    const DecodedEyeRows left(EyePicture(true, size.width, size.height));
    const DecodedEyeRows right(EyePicture(false, size.width, size.height));
    for (const auto &shift : shifts)
      for (const auto &crop : crops)
        for (const int brightness : {0, 37, -50})
          for (const StereoLayout layout : kScreenLayouts) {
            SCOPED_TRACE(testing::Message()
                         << StereoLayoutName(layout) << " " << size.width
                         << " x " << size.height << " dx " << shift.dx << " dy "
                         << shift.dy << " brightness " << brightness
                         << (crop ? " cropped" : ""));
            const AnaglyphComposer composer{ComposeColoredRow, shift.dx,
                                            shift.dy, brightness};
            const AnaglyphPipeline pipeline(left, right, composer, layout,
                                            crop);
            ExpectLayout(pipeline,
                         LayoutDefinition(Eye(true, size.width, size.height),
                                          Eye(false, size.width, size.height),
                                          size.width, size.height, shift.dx,
                                          shift.dy, crop, brightness),
                         layout);
          }
  }
}

// A layout's size is known from the eyes' size and the shift before they
// are read; a half keeps whole pairs, and one pixel is too little to halve.
TEST(StereoLayoutsTest, SizesAreKnownFromTheHeaders) {
  const struct {
    StereoLayout layout;
    int dx, dy;
    LayoutSize size;
  } cases[] = {
      {StereoLayout::kSideBySide, 0, 0, {14, 5}},
      {StereoLayout::kOverUnder, -2, 1, {5, 8}},
      {StereoLayout::kSideBySideHalf, 0, 0, {6, 5}},
      {StereoLayout::kSideBySideHalf, 1, 0, {6, 5}},
      {StereoLayout::kSideBySideHalf, 2, 0, {4, 5}},
      {StereoLayout::kSideBySideHalf, -6, 0, {0, 5}},
      {StereoLayout::kOverUnderHalf, 0, 0, {7, 4}},
      {StereoLayout::kOverUnderHalf, 0, -4, {7, 0}},
      {StereoLayout::kRows, 3, -3, {4, 2}},
      {StereoLayout::kColumns, 0, 0, {7, 5}},
      {StereoLayout::kRows, 7, 0, {0, 0}},
  };
  const DecodedEyeRows left(EyePicture(true, 7, 5));
  const DecodedEyeRows right(EyePicture(false, 7, 5));
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << StereoLayoutName(c.layout) << " dx "
                                    << c.dx << " dy " << c.dy);
    const LayoutSize size = SizeOfLayout(7, 5, c.dx, c.dy, c.layout);
    EXPECT_EQ(size.columns, c.size.columns);
    EXPECT_EQ(size.rows, c.size.rows);
    const AnaglyphPipeline pipeline(
        left, right, {ComposeColoredRow, c.dx, c.dy, 0}, c.layout);
    EXPECT_EQ(pipeline.Columns(), c.size.columns);
    EXPECT_EQ(pipeline.Rows(), c.size.rows);
    const SaveResult checked = CheckAnaglyph(pipeline, OutputFormat::kTga);
    const bool empty = c.size.columns == 0 || c.size.rows == 0;
    EXPECT_EQ(checked.outcome, empty ? Outcome::kWriteFailed : Outcome::kOk);
    if (empty && pipeline.Overlaps()) {
      EXPECT_EQ(checked.detail, std::string("the overlap is one pixel ") +
                                    (c.size.columns == 0 ? "wide" : "high") +
                                    ", too little to halve");
    }
  }
}

// Written as TGA, the rows stand in the order the header's descriptor asks
// for, across bands made on several threads: a picture of several bands.
TEST(StereoLayoutsTest, TgaFilesHoldTheRowsInEitherOrder) {
  constexpr int kWidth = 1001;
  constexpr int kHeight = 900;
  const DecodedEyeRows left(EyePicture(true, kWidth, kHeight));
  const DecodedEyeRows right(EyePicture(false, kWidth, kHeight));
  for (const StereoLayout layout :
       {StereoLayout::kSideBySideHalf, StereoLayout::kRows}) {
    const AnaglyphPipeline pipeline(left, right, {ComposeColoredRow, 3, -2, 9},
                                    layout);
    AnaglyphPipeline::Scratch scratch(pipeline);
    const std::size_t rowBytes = 3 * std::size_t(pipeline.Columns());
    std::string rows(rowBytes * pipeline.Rows(), '\0');
    for (int y = 0; y < pipeline.Rows(); ++y)
      pipeline.Row(y, scratch,
                   reinterpret_cast<std::uint8_t *>(rows.data()) +
                       y * rowBytes);
    for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{0x20}})
      for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message()
                     << StereoLayoutName(layout) << " descriptor "
                     << int(descriptor) << ", " << threads << " threads");
        TgaHeader last;
        last.imageType = 2;
        last.pixelDepth = 24;
        last.imageDescriptor = descriptor;
        SaveSettings settings;
        settings.threads = threads;
        MemoryByteSink sink;
        ASSERT_EQ(WriteAnaglyph(pipeline, last, settings, sink).outcome,
                  Outcome::kOk);
        ASSERT_EQ(sink.bytes.size(), 18 + rows.size());
        EXPECT_EQ(static_cast<std::uint8_t>(sink.bytes[17]), descriptor);
        int wrongRows = 0;
        for (int j = 0; j < pipeline.Rows() && wrongRows < 3; ++j) {
          const int y = descriptor ? j : pipeline.Rows() - 1 - j;
          if (sink.bytes.compare(18 + j * rowBytes, rowBytes, rows,
                                 y * rowBytes, rowBytes) != 0) {
            ++wrongRows;
            ADD_FAILURE() << "stored row " << j << " is not row " << y;
          }
        }
      }
  }
}

} // namespace
