// JPEG encoded in stripes on several threads and joined by restart markers,
// as JPS files are: it decodes, strictly, to the pixels of the row encoder
// at every setting, asks for rows only a little ahead of those it let go,
// and reports a sink that fails. And an MPO file is the same whether its
// sink can take back its bytes or not.

#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/mpoindex.h"
#include "batch/jpegrowswriter.h"
#include "batch/mporowswriter.h"
#include "batch/picturerows.h"
#include "batch/streamedjpegeye.h"
#include "batch/stripedjpegwriter.h"
#include "platform/memorybytesink.h"
#include "tests/formats/formatfixtures.h"
#include "tests/support/drawnpicture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

PictureRows RowsOf(const DecodedPicture &picture) {
  return {picture.width,
          picture.height,
          [&picture](int first, int count, std::uint8_t *out) {
            for (int y = first; y < first + count;
                 ++y, out += picture.RowBytes())
              std::memcpy(out, picture.Row(y), picture.RowBytes());
          },
          {},
          {}};
}

DecodedPicture Decoded(const std::string &jpeg) {
  DecodedPicture picture;
  EXPECT_TRUE(JpegDecoder().Decode(Bytes(jpeg), jpeg.size(), picture).Ok());
  return picture;
}

// Sides that are no whole number of MCUs, one stripe and less, and enough
// rows of MCUs for the restart markers' numbers to come round again.
TEST(StripedJpeg, DecodesToTheRowEncodersPixels) {
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {45, 29}, {17, 16}, {33, 17}, {20, 300}, {7, 161}};
  for (const auto &size : sizes)
    for (const int quality : {50, 92, 100})
      for (const ChromaSubsampling subsampling :
           {ChromaSubsampling::k444, ChromaSubsampling::k422,
            ChromaSubsampling::k420}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " +
                     std::to_string(size.height) + " at " +
                     std::to_string(quality) + ", " +
                     std::to_string(static_cast<int>(subsampling)));
        const DecodedPicture picture =
            DrawnPicture(size.width, size.height, quality);
        MemoryByteSink rows;
        ASSERT_TRUE(
            EncodeJpegRows(RowsOf(picture), rows, quality, subsampling).ok);
        MemoryByteSink stripes;
        ASSERT_TRUE(EncodeJpegStripes(RowsOf(picture), stripes, quality,
                                      subsampling, {})
                        .ok);
        EXPECT_TRUE(SamePicture(Decoded(stripes.bytes), Decoded(rows.bytes)));
      }
}

// The metadata follows the JFIF segment, as in a JPEG file.
TEST(StripedJpeg, CarriesItsSegmentsOnce) {
  const DecodedPicture picture = DrawnPicture(40, 70);
  const std::vector<JpegMarkerSegment> segments = {
      {0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M'}}, {0xEB, {'x', 'y', 'z'}}};
  MemoryByteSink rows;
  ASSERT_TRUE(EncodeJpegRows(RowsOf(picture), rows, 92, ChromaSubsampling::k444,
                             segments)
                  .ok);
  MemoryByteSink stripes;
  ASSERT_TRUE(EncodeJpegStripes(RowsOf(picture), stripes, 92,
                                ChromaSubsampling::k444, segments)
                  .ok);
  const std::size_t at = rows.bytes.find("Exif");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(stripes.bytes.substr(0, at + 20), rows.bytes.substr(0, at + 20));
  EXPECT_EQ(stripes.bytes.find("Exif", at + 1), std::string::npos);
  EXPECT_EQ(stripes.bytes.find("xyz", at + 1), rows.bytes.find("xyz", at + 1));
}

// Rows are asked for in order, never further ahead of the rows let go than
// an eye decoded as it is read keeps, and all of them are let go at the end.
TEST(StripedJpeg, AsksForRowsWithinAStreamedEyesRing) {
  const DecodedPicture picture = DrawnPicture(64, 999);
  PictureRows rows = RowsOf(picture);
  std::mutex guard;
  int handedOn = -1;
  int furthest = 0;
  bool backwards = false;
  const auto make = rows.make;
  rows.make = [&](int first, int count, std::uint8_t *out) {
    {
      const std::lock_guard<std::mutex> lock(guard);
      furthest = std::max(furthest, first + count - std::max(handedOn, 0));
    }
    make(first, count, out);
  };
  rows.handedOn = [&](int done) {
    const std::lock_guard<std::mutex> lock(guard);
    backwards = backwards || done < handedOn;
    handedOn = done;
  };
  MemoryByteSink sink;
  ASSERT_TRUE(
      EncodeJpegStripes(rows, sink, 92, ChromaSubsampling::k420, {}).ok);
  EXPECT_FALSE(backwards);
  EXPECT_EQ(handedOn, 999);
  EXPECT_LE(furthest, StreamedJpegEye::kRingRows);
  EXPECT_GT(furthest, 0);
}

// A sink that takes `room` bytes and then fails, like a full disk.
class FullSink : public ByteSink {
public:
  explicit FullSink(std::size_t room) : room(room) {}
  bool Write(const void *, std::size_t size) override {
    if (size > room)
      return false;
    room -= size;
    return true;
  }

private:
  std::size_t room;
};

TEST(StripedJpeg, ReportsAFullSink) {
  const DecodedPicture picture = DrawnPicture(300, 200);
  for (const std::size_t room :
       {std::size_t{0}, std::size_t{100}, std::size_t{20000}}) {
    SCOPED_TRACE(room);
    FullSink sink(room);
    const EncodeStatus status = EncodeJpegStripes(RowsOf(picture), sink, 100,
                                                  ChromaSubsampling::k444, {});
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.sinkFailed);
  }
  MemoryByteSink sink;
  EXPECT_FALSE(
      EncodeJpegStripes(RowsOf(picture), sink, 0, ChromaSubsampling::k444, {})
          .ok);
}

// Collects what is written, as a pipe would: what is written stays.
class PipeSink : public ByteSink {
public:
  bool Write(const void *data, std::size_t size) override {
    bytes.append(static_cast<const char *>(data), size);
    return true;
  }
  std::string bytes;
};

// An MPO file made in memory for a sink that cannot take back its bytes is
// the file written straight to one that can; its index leads to both
// pictures, the left eye's (the top half) first.
TEST(MpoRows, IsTheSameFileForEverySink) {
  const DecodedPicture eyes = DrawnPicture(21, 2 * 13);
  MemoryByteSink rewritable;
  ASSERT_TRUE(
      EncodeMpoRows(RowsOf(eyes), rewritable, 90, ChromaSubsampling::k420).ok);
  PipeSink pipe;
  ASSERT_TRUE(
      EncodeMpoRows(RowsOf(eyes), pipe, 90, ChromaSubsampling::k420).ok);
  EXPECT_EQ(pipe.bytes, rewritable.bytes);
  const std::string &file = rewritable.bytes;
  JpegHeader header;
  ASSERT_TRUE(ParseJpegHeader(Bytes(file), file.size(), header));
  ASSERT_TRUE(header.mpf.Found());
  MpoPicture left, right;
  ASSERT_TRUE(
      ReadMpoIndex(Bytes(file), file.size(), header.mpf, left, right).Ok());
  EXPECT_EQ(left.offset, 0u);
  EXPECT_EQ(right.offset, left.size);
  EXPECT_EQ(right.offset + right.size, file.size());
  for (const MpoPicture &picture : {left, right}) {
    const bool top = picture.offset == 0;
    const DecodedPicture decoded =
        Decoded(file.substr(picture.offset, picture.size));
    MemoryByteSink alone;
    PictureRows half = RowsOf(eyes);
    half.rows = 13;
    const auto make = half.make;
    half.make = [make, top](int first, int count, std::uint8_t *out) {
      make(first + (top ? 0 : 13), count, out);
    };
    ASSERT_TRUE(EncodeJpegRows(half, alone, 90, ChromaSubsampling::k420).ok);
    EXPECT_TRUE(SamePicture(decoded, Decoded(alone.bytes))) << top;
  }
}

} // namespace
