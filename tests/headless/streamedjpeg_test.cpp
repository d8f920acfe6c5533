// JPEG eyes decoded as their rows are asked for, and the JPEG anaglyph
// encoded as its rows are made: the rows and the file the whole-picture
// path gives, and every fault of the file or of the order rows are asked
// for told, never a wrong picture.

#include "batch/decodedeyerows.h"
#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/picturefile.h"
#include "batch/picturesaver.h"
#include "batch/streamedjpegeye.h"
#include "platform/memorybytesink.h"
#include "tests/support/drawnpicture.h"
#include "tests/support/flatjpeg.h"
#include "tests/support/temporarypattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string Jpeg(const DecodedPicture &picture) {
  MemoryByteSink sink;
  EXPECT_TRUE(EncodeJpeg(ViewOf(picture), sink, 90).ok);
  return sink.bytes;
}

// The bytes as a file read whole holds them.
std::shared_ptr<const PictureFile> AsFile(const std::string &bytes) {
  std::string name = TemporaryPattern("streamedjpeg");
  const int descriptor = mkstemp(name.data());
  EXPECT_GE(descriptor, 0);
  EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  close(descriptor);
  auto file = std::make_shared<PictureFile>();
  EXPECT_EQ(file->Load(name.c_str()), Outcome::kOk);
  std::remove(name.c_str());
  return file;
}

std::unique_ptr<StreamedJpegEye> Streamed(const std::string &jpeg, int width,
                                          int height, int orientation = 1) {
  return std::make_unique<StreamedJpegEye>(AsFile(jpeg), 0, jpeg.size(), width,
                                           height, orientation);
}

DecodedPicture Decoded(const std::string &jpeg) {
  DecodedPicture picture;
  EXPECT_TRUE(JpegDecoder()
                  .Decode(reinterpret_cast<const std::uint8_t *>(jpeg.data()),
                          jpeg.size(), picture)
                  .Ok());
  return picture;
}

bool IsBlack(const std::uint8_t *row, int width) {
  for (int i = 0; i < 3 * width; ++i)
    if (row[i] != 0)
      return false;
  return true;
}

// Taller than the ring, so that its rows are used again and again; rows
// let go one by one, and a stretch skipped at once.
TEST(StreamedJpegEye, GivesTheWholeDecodersRowsGoingDown) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 3 * StreamedJpegEye::kRingRows + 17;
  const std::string upright = Jpeg(DrawnPicture(kWidth, kHeight, 0));
  for (const int orientation : {1, 2}) {
    for (const int skipTo : {0, 150}) {
      SCOPED_TRACE(orientation);
      SCOPED_TRACE(skipTo);
      const std::string jpeg =
          orientation == 1 ? upright : flatjpeg::Oriented(upright, orientation);
      const DecodedPicture whole = Decoded(jpeg);
      auto eye = Streamed(jpeg, kWidth, kHeight, orientation);
      std::vector<std::uint8_t> scratch(3 * kWidth);
      eye->RowsDone(skipTo);
      for (int y = skipTo; y < kHeight; ++y) {
        const std::uint8_t *row = eye->Row(y, scratch.data());
        ASSERT_EQ(std::memcmp(row, whole.Row(y), whole.RowBytes()), 0) << y;
        eye->RowsDone(y);
      }
      EXPECT_TRUE(eye->Finish().Ok());
    }
  }
}

// A row already let go, or one beyond the rows kept, would be a wrong row or
// a wait for ever: it is black, and the eye fails.
TEST(StreamedJpegEye, RowsAskedForOutOfOrderFailTheEye) {
  constexpr int kHeight = 2 * StreamedJpegEye::kRingRows;
  const std::string jpeg = Jpeg(DrawnPicture(20, kHeight, 1));
  const struct {
    const char *what;
    int letGo;
    int asked;
  } cases[] = {
      {"a row let go", 30, 12},
      {"a row beyond the ring", 0, StreamedJpegEye::kRingRows},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto eye = Streamed(jpeg, 20, kHeight);
    std::vector<std::uint8_t> scratch(60, 0x55);
    eye->Row(0, scratch.data());
    eye->RowsDone(c.letGo);
    EXPECT_TRUE(IsBlack(eye->Row(c.asked, scratch.data()), 20));
    const DecodeStatus status = eye->Finish();
    EXPECT_FALSE(status.Ok());
    EXPECT_NE(status.reason.find("out of their order"), std::string::npos);
  }
}

// The rows before the cut are given; from the failure on they are black,
// and the eye fails with the decoder's words once asked how it went.
TEST(StreamedJpegEye, ADamagedFileFailsWithTheDecodersReason) {
  constexpr int kHeight = 400;
  const std::string whole = Jpeg(DrawnPicture(30, kHeight, 2));
  const std::string cut = whole.substr(0, whole.size() / 2);
  const DecodedPicture good = Decoded(whole);
  auto eye = Streamed(cut, 30, kHeight);
  std::vector<std::uint8_t> scratch(90);
  EXPECT_EQ(std::memcmp(eye->Row(0, scratch.data()), good.Row(0), 90), 0);
  eye->RowsDone(0);
  bool blackened = false;
  for (int y = 1; y < kHeight; ++y) {
    blackened = blackened || IsBlack(eye->Row(y, scratch.data()), 30);
    eye->RowsDone(y);
  }
  EXPECT_TRUE(blackened);
  const DecodeStatus status = eye->Finish();
  EXPECT_EQ(status.result, Outcome::kCorrupt);
  EXPECT_EQ(status.reason, "Premature end of JPEG file");
  // Nothing was asked for: the whole file is still decoded to its end.
  EXPECT_EQ(Streamed(cut, 30, kHeight)->Finish().result, Outcome::kCorrupt);
}

// An eye given up halfway, its decoder waiting for room in the ring, ends
// with it.
TEST(StreamedJpegEye, AnEyeGivenUpHalfwayEnds) {
  const std::string jpeg = Jpeg(DrawnPicture(25, 500, 3));
  auto eye = Streamed(jpeg, 25, 500);
  std::vector<std::uint8_t> scratch(75);
  eye->Row(40, scratch.data());
  eye.reset();
  SUCCEED();
}

// Every layout, shift and crop, each subsampling: the streamed file of
// streamed eyes is the file the whole picture's encoding gives.
TEST(AnaglyphJpeg, IsTheWholePicturesFile) {
  constexpr int kWidth = 41;
  constexpr int kHeight = 2 * StreamedJpegEye::kRingRows + 23;
  const std::string leftJpeg = Jpeg(DrawnPicture(kWidth, kHeight, 4));
  const std::string rightJpeg = Jpeg(DrawnPicture(kWidth, kHeight, 5));
  const DecodedEyeRows leftWhole(Decoded(leftJpeg));
  const DecodedEyeRows rightWhole(Decoded(rightJpeg));
  const struct {
    int dx, dy;
  } shifts[] = {{0, 0}, {3, -4}, {-5, 60}, {7, -130}};
  const std::optional<CropRect> crops[] = {std::nullopt,
                                           CropRect{2, 50, 30, 100}};
  for (const StereoLayoutEntry &entry : StereoLayouts())
    for (const auto &shift : shifts)
      for (const auto &crop : crops)
        for (const ChromaSubsampling subsampling :
             {ChromaSubsampling::k444, ChromaSubsampling::k420}) {
          const StereoLayout layout = entry.layout;
          SCOPED_TRACE(testing::Message()
                       << "layout " << entry.name << " shift " << shift.dx
                       << " " << shift.dy << " crop " << crop.has_value()
                       << " subsampling " << static_cast<int>(subsampling));
          const AnaglyphComposer composer{ComposeColoredRow, shift.dx, shift.dy,
                                          10};
          SaveSettings save;
          save.format = OutputFormat::kJpeg;
          save.subsampling = subsampling;
          const AnaglyphPipeline whole(leftWhole, rightWhole, composer, layout,
                                       crop);
          DecodedPicture picture;
          ASSERT_TRUE(ComposeAnaglyph(whole, save, picture).outcome ==
                      Outcome::kOk);
          MemoryByteSink expected;
          ASSERT_TRUE(EncodeJpeg(ViewOf(picture), expected, save.quality,
                                 save.subsampling)
                          .ok);

          auto left = Streamed(leftJpeg, kWidth, kHeight);
          auto right = Streamed(rightJpeg, kWidth, kHeight);
          const AnaglyphPipeline streamed(*left, *right, composer, layout,
                                          crop);
          MemoryByteSink sink;
          ASSERT_EQ(WriteAnaglyph(streamed, {}, save, sink).outcome,
                    Outcome::kOk);
          EXPECT_TRUE(left->Finish().Ok());
          EXPECT_TRUE(right->Finish().Ok());
          EXPECT_TRUE(sink.bytes == expected.bytes);
        }
}

} // namespace
