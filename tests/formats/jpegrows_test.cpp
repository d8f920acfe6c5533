// JPEG decoded and encoded row by row: the same pixels as the whole-picture
// decoder, the same bytes as the whole-picture encoder, the decoder's own
// reduced copies, and every failure the whole-picture path reports.

#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/jpegrowdecoder.h"
#include "batch/formats/jpegrowencoder.h"
#include "platform/memorybytesink.h"
#include "tests/formats/formatfixtures.h"
#include "tests/support/drawnpicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Decodes rows in pieces of 1, 2, 3 ... rows, as a caller with a ring would.
DecodeStatus DecodeInPieces(const std::string &jpeg, DecodedPicture &picture) {
  JpegRowDecoder decoder;
  if (DecodeStatus refused = decoder.Start(Bytes(jpeg), jpeg.size());
      !refused.Ok())
    return refused;
  EXPECT_TRUE(AllocatePicture(decoder.Width(), decoder.Height(), picture).Ok());
  for (int y = 0, piece = 1; y < picture.height; y += piece++) {
    const int count = std::min(piece, picture.height - y);
    std::vector<std::uint8_t *> rows;
    for (int i = 0; i < count; ++i)
      rows.push_back(picture.Row(y + i));
    if (DecodeStatus failed = decoder.Read(rows.data(), count); !failed.Ok())
      return failed;
  }
  return decoder.Finish();
}

TEST(JpegRowDecoder, GivesTheWholeDecodersPixels) {
  for (const char *name : {"baseline420", "baseline444", "baseline422",
                           "progressive", "grey", "orientation6"}) {
    SCOPED_TRACE(name);
    const std::string jpeg = ReadBytes(Fixture(std::string(name) + ".jpg"));
    DecodedPicture whole;
    ASSERT_TRUE(JpegDecoder()
                    .Decode(Bytes(jpeg), jpeg.size(), whole, /*upright=*/false)
                    .Ok());
    DecodedPicture rows;
    ASSERT_TRUE(DecodeInPieces(jpeg, rows).Ok());
    EXPECT_TRUE(SamePicture(rows, whole));
  }
}

// A cut or damaged file, a CMYK one, data that is no JPEG: refused as the
// whole-picture decoder refuses them, with its words. (A file cut before its
// frame has no size to read it by rows.)
TEST(JpegRowDecoder, RefusesWhatTheWholeDecoderRefuses) {
  const std::string good = ReadBytes(Fixture("baseline420.jpg"));
  std::string damaged = good;
  for (std::size_t at = good.size() / 2; at < good.size() / 2 + 40; ++at)
    damaged[at] = static_cast<char>(0xFF);
  const struct {
    const char *what;
    std::string jpeg;
  } cases[] = {
      {"cut in its scan", good.substr(0, good.size() * 2 / 3)},
      {"cut before its scan", good.substr(0, good.find("\xFF\xDA"))},
      {"stray bytes between its segments",
       good.substr(0, 2) + "\x01\x02\x03" + good.substr(2)},
      {"damaged in its scan", damaged},
      {"CMYK", ReadBytes(Fixture("cmyk.jpg"))},
      {"not a JPEG", "not a JPEG file at all"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    DecodedPicture whole;
    const DecodeStatus want =
        JpegDecoder().Decode(Bytes(c.jpeg), c.jpeg.size(), whole);
    ASSERT_FALSE(want.Ok());
    DecodedPicture rows;
    const DecodeStatus got = DecodeInPieces(c.jpeg, rows);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.reason, want.reason);
  }
}

// Each reduced pixel is about the mean of the full-size pixels it covers,
// and the sides are the full ones divided, rounded up.
TEST(JpegRowDecoder, ReducesByTheDecodersOwnScaling) {
  const DecodedPicture picture = DrawnPicture(203, 98);
  MemoryByteSink sink;
  ASSERT_TRUE(EncodeJpeg(ViewOf(picture), sink, 95).ok);
  DecodedPicture full;
  ASSERT_TRUE(
      JpegDecoder().Decode(Bytes(sink.bytes), sink.bytes.size(), full).Ok());
  for (const int reduction : {2, 4, 8}) {
    SCOPED_TRACE(reduction);
    DecodedPicture reduced;
    ASSERT_TRUE(DecodeReducedJpeg(Bytes(sink.bytes), sink.bytes.size(),
                                  reduction, 1, reduced)
                    .Ok());
    ASSERT_EQ(reduced.width, (203 + reduction - 1) / reduction);
    ASSERT_EQ(reduced.height, (98 + reduction - 1) / reduction);
    double error = 0;
    int samples = 0;
    for (int y = 0; y + 1 < reduced.height; ++y)
      for (int x = 0; x + 1 < reduced.width; ++x)
        for (int c = 0; c < 3; ++c) {
          double sum = 0;
          for (int v = 0; v < reduction; ++v)
            for (int u = 0; u < reduction; ++u)
              sum += full.Row(y * reduction + v)[3 * (x * reduction + u) + c];
          error += std::abs(sum / (reduction * reduction) -
                            reduced.Row(y)[3 * x + c]);
          ++samples;
        }
    EXPECT_LT(error / samples, 6);
  }
  // Turned upright as asked: orientation 6 turns it a quarter clockwise.
  DecodedPicture turned;
  ASSERT_TRUE(
      DecodeReducedJpeg(Bytes(sink.bytes), sink.bytes.size(), 4, 6, turned)
          .Ok());
  EXPECT_EQ(turned.width, 25);
  EXPECT_EQ(turned.height, 51);
}

// Every quality on either side of where the DCT changes, every
// subsampling, sides that are no whole number of blocks, rows handed over
// in pieces of any size.
TEST(JpegRowEncoder, WritesTheWholeEncodersBytes) {
  const DecodedPicture picture = DrawnPicture(45, 29);
  for (const int quality : {1, 50, 92, 95, 96, 100})
    for (const ChromaSubsampling subsampling :
         {ChromaSubsampling::k444, ChromaSubsampling::k422,
          ChromaSubsampling::k420}) {
      SCOPED_TRACE(quality);
      SCOPED_TRACE(static_cast<int>(subsampling));
      MemoryByteSink whole;
      ASSERT_TRUE(EncodeJpeg(ViewOf(picture), whole, quality, subsampling).ok);
      MemoryByteSink rows;
      JpegRowEncoder encoder;
      ASSERT_TRUE(encoder.Start(45, 29, rows, quality, subsampling).ok);
      for (int y = 0, piece = 1; y < 29; y += piece++)
        ASSERT_TRUE(encoder
                        .Write(picture.Row(y), picture.RowBytes(),
                               std::min(piece, 29 - y))
                        .ok);
      ASSERT_TRUE(encoder.Finish().ok);
      EXPECT_EQ(rows.bytes, whole.bytes);
    }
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

TEST(JpegRowEncoder, ReportsAFullSinkAndABadQuality) {
  const DecodedPicture picture = DrawnPicture(600, 300);
  for (const std::size_t room : {std::size_t{0}, std::size_t{70000}}) {
    SCOPED_TRACE(room);
    FullSink sink(room);
    JpegRowEncoder encoder;
    EncodeStatus status =
        encoder.Start(600, 300, sink, 100, ChromaSubsampling::k444);
    for (int y = 0; status.ok && y < 300; y += 10)
      status = encoder.Write(picture.Row(y), picture.RowBytes(), 10);
    if (status.ok)
      status = encoder.Finish();
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.sinkFailed);
    // Once failed, it stays failed.
    EXPECT_FALSE(encoder.Finish().ok);
  }
  MemoryByteSink sink;
  JpegRowEncoder encoder;
  const EncodeStatus refused =
      encoder.Start(6, 5, sink, 101, ChromaSubsampling::k444);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.sinkFailed);
  EXPECT_TRUE(sink.bytes.empty());
}

} // namespace
