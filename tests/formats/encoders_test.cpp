/*
 * Encodes small pictures as PNG, JPEG and TGA into memory and judges the bytes by decoding them
 * again, by reading their headers, or against Pillow and the window's own TGA writer. The same
 * picture goes in through a PictureView in two layouts, packed three-byte pixels and a four-byte
 * canvas with wider rows, and the layout must not show in the result. PNG and TGA have to be
 * exact, while JPEG is held to error bounds. A sink that runs full checks how write failures are
 * reported.
 */
#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/pngdecoder.h"
#include "batch/formats/pngencoder.h"
#include "batch/formats/tgaencoder.h"
#include "image/lrmemorydc.h"
#include "image/tgacodec.h"
#include "image/tgafilewriter.h"
#include "platform/memorybytesink.h"
#include "tests/formats/formatfixtures.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// 6 x 5, a different colour in each corner and no two pixels alike.
DecodedPicture Cornered() {
  DecodedPicture picture;
  EXPECT_TRUE(AllocatePicture(6, 5, picture).Ok());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      std::uint8_t *p = picture.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(10 * x + 3);    // blue
      p[1] = static_cast<std::uint8_t>(40 * y + 7);    // green
      p[2] = static_cast<std::uint8_t>(x * y * 9 + 1); // red
    }
  // Colours are blue first, places are x then y: red at top left, green at top right, blue at
  // bottom left, yellow at bottom right. A flip either way or a swap of red and blue therefore
  // changes the corners.
  const std::uint8_t corners[4][3] = {
      {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};
  const int at[4][2] = {{0, 0}, {5, 0}, {0, 4}, {5, 4}};
  for (int i = 0; i < 4; ++i)
    std::copy(corners[i], corners[i] + 3, picture.Row(at[i][1]) + 3 * at[i][0]);
  return picture;
}

// A sink that takes `room` bytes and then fails, like a full disk.
class FullSink : public ByteSink {
public:
  explicit FullSink(std::size_t room) : room(room) {}
  bool Write(const void *, std::size_t size) override {
    // The assignment sets the flag and its negation returns false. A write that does not fit takes
    // nothing, and after it even a small one is refused: with room for 10, a write of 12 fails and
    // so does a write of 2 after it.
    if (failed || size > room)
      return !(failed = true);
    room -= size;
    return true;
  }

private:
  std::size_t room;
  bool failed = false;
};

// The same pixels with a fourth, unused byte each, as a canvas holds them,
// two pixels into rows of a wider store.
std::vector<std::uint8_t> AsCanvas(const DecodedPicture &picture,
                                   PictureView &view) {
  // Two spare pixels before each row of the picture and one after it. They and each fourth byte
  // stay 0xEE, so an encoder that overlooks the stride or the pixel size writes bytes that do not
  // belong. A width of 6 gives rows of 9 pixels, 36 bytes.
  const int stride = picture.width + 3;
  std::vector<std::uint8_t> store(4 * stride * picture.height, 0xEE);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      std::copy(picture.Row(y) + 3 * x, picture.Row(y) + 3 * x + 3,
                store.data() + 4 * (y * stride + x + 2));
  // The view points into the store's own buffer, 8 bytes in to pass the two spare pixels.
  // Returning the vector hands on that same buffer, so the view is good for as long as the caller
  // keeps the result; this is why the tests hold a store they never read.
  view = {store.data() + 8, picture.width, picture.height,
          4 * static_cast<std::size_t>(stride), 4};
  return store;
}

TEST(PngEncoder, WritesPixelsThatReadBackExactlyFromEitherLayout) {
  const DecodedPicture picture = Cornered();
  PictureView canvasView;
  const auto store = AsCanvas(picture, canvasView);
  for (const PictureView &view : {ViewOf(picture), canvasView}) {
    MemoryByteSink sink;
    ASSERT_TRUE(EncodePng(view, sink).ok);
    DecodedPicture back;
    ASSERT_TRUE(DecodePng(Bytes(sink.bytes), sink.bytes.size(), back).Ok());
    EXPECT_TRUE(SamePicture(back, picture)) << view.bytesPerPixel;
  }
}

// Pillow, an independent reader, sees the same pixels in the written PNG.
TEST(PngEncoder, WritesWhatPillowReads) {
  const DecodedPicture picture = Expected("rgb8");
  MemoryByteSink sink;
  ASSERT_TRUE(EncodePng(ViewOf(picture), sink).ok);
  const std::string written = Fixture("written.png");
  WriteBytes(written, sink.bytes);
  const std::string ppm = Fixture("written.ppm");
  // The result is 0 only if Python ran, found Pillow and saved the file, so a machine lacking
  // either fails here and not at the comparison.
  ASSERT_EQ(
      std::system(("/usr/bin/python3 -c \"import sys; from PIL import "
                   "Image; Image.open(sys.argv[1]).save(sys.argv[2])\" '" +
                   written + "' '" + ppm + "'")
                      .c_str()),
      0);
  EXPECT_EQ(ReadBytes(ppm), ReadBytes(Fixture("rgb8.expected.ppm")));
}

// The mean is over bytes, with the three channels together. Only a's size bounds the loops, so b
// must be at least as large.
double MeanSquareError(const DecodedPicture &a, const DecodedPicture &b) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (std::size_t i = 0; i < a.RowBytes(); ++i) {
      const double d = double(a.Row(y)[i]) - b.Row(y)[i];
      sum += d * d;
    }
  return sum / (a.height * a.RowBytes());
}

TEST(JpegEncoder, WritesAJpegCloseToThePictureAtEachQuality) {
  const DecodedPicture picture = Expected("pair.left");
  std::size_t previousSize = 0;
  // Higher than any real error, which is at most 255 x 255 = 65025, so the first quality passes.
  // The qualities must stay in rising order, since each round has to bring a smaller error and a
  // larger file than the one before.
  double previousError = 1e9;
  for (const int quality : {10, 50, 92, 100}) {
    MemoryByteSink sink;
    ASSERT_TRUE(EncodeJpeg(ViewOf(picture), sink, quality).ok) << quality;
    DecodedPicture back;
    ASSERT_TRUE(
        JpegDecoder().Decode(Bytes(sink.bytes), sink.bytes.size(), back).Ok());
    ASSERT_EQ(back.width, picture.width);
    ASSERT_EQ(back.height, picture.height);
    const double error = MeanSquareError(back, picture);
    EXPECT_LT(error, previousError) << quality;
    EXPECT_GT(sink.bytes.size(), previousSize) << quality;
    previousError = error;
    previousSize = sink.bytes.size();
  }
  // At 92, better than 30 dB on this sharp-edged picture.
  MemoryByteSink sink;
  ASSERT_TRUE(EncodeJpeg(ViewOf(picture), sink).ok);
  DecodedPicture back;
  ASSERT_TRUE(
      JpegDecoder().Decode(Bytes(sink.bytes), sink.bytes.size(), back).Ok());
  // With a peak of 255, 30 dB means a mean square error of 65025 / 1000, so it has to stay below
  // about 65.
  EXPECT_GT(10 * std::log10(255.0 * 255 / MeanSquareError(back, picture)), 30);
  // The red corner stays red, so red and blue are not swapped.
  EXPECT_GT(back.Row(0)[2], 200);
  EXPECT_LT(back.Row(0)[0], 60);
}

// Each component's sampling factors, "HxV" apart by spaces, from the frame
// header of a JPEG file.
std::string SamplingFactors(const std::string &jpeg) {
  // Starts past the two-byte start marker and goes from segment to segment until it meets a frame
  // header, a byte other than 0xFF or the end of the data.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) {
    const std::uint8_t marker = std::uint8_t(jpeg[at + 1]);
    const std::size_t length =
        std::uint8_t(jpeg[at + 2]) << 8 | std::uint8_t(jpeg[at + 3]);
    // 0xC0 starts a baseline frame, 0xC2 a progressive one. The marker, length, precision, height
    // and width take 2 + 2 + 1 + 2 + 2 bytes, which puts the number of components at offset 9.
    if (marker == 0xC0 || marker == 0xC2) {
      const int components = std::uint8_t(jpeg[at + 9]);
      std::string factors;
      for (int i = 0; i < components; ++i) {
        // Each component has three bytes, with the factors in the second: the high four bits
        // across, the low four down, so 0x21 reads as 2x1.
        const std::uint8_t hv = std::uint8_t(jpeg[at + 11 + 3 * i]);
        char factor[8];
        std::snprintf(factor, sizeof factor, "%s%dx%d", i ? " " : "", hv >> 4,
                      hv & 15);
        factors += factor;
      }
      return factors;
    }
    // The length counts its own two bytes but not the marker's two: a segment of length 16 moves
    // the position on by 18.
    at += 2 + length;
  }
  return "no frame header";
}

// The root mean square of the difference in one channel (0 blue, 2 red).
double ChannelError(const DecodedPicture &a, const DecodedPicture &b,
                    int channel) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const double d =
          double(a.Row(y)[3 * x + channel]) - b.Row(y)[3 * x + channel];
      sum += d * d;
    }
  return std::sqrt(sum / (double(a.width) * a.height));
}

// Red and cyan columns two pixels wide, as an anaglyph holds at its edges:
// kept in full, the red channel comes back close; at half the colour
// resolution, the two mix. 4:4:4 is what is written unless asked otherwise.
TEST(JpegEncoder, KeepsTheColourAtTheResolutionAsked) {
  DecodedPicture stripes;
  ASSERT_TRUE(AllocatePicture(48, 32, stripes).Ok());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      // Columns 0 and 1 are red, 2 and 3 cyan, 4 and 5 red again.
      const bool red = x / 2 % 2 == 0;
      std::uint8_t *p = stripes.Row(y) + 3 * x;
      p[0] = p[1] = red ? 0 : 220;
      p[2] = red ? 220 : 0;
    }
  // The default case passes neither quality nor subsampling, so a change of EncodeJpeg's own
  // defaults shows up here.
  const struct {
    const char *what;
    std::function<EncodeStatus(ByteSink &)> encode;
    const char *factors;
    bool sharp;
  } cases[] = {
      {"default",
       [&](ByteSink &sink) { return EncodeJpeg(ViewOf(stripes), sink); },
       "1x1 1x1 1x1", true},
      {"444",
       [&](ByteSink &sink) {
         return EncodeJpeg(ViewOf(stripes), sink, 92, ChromaSubsampling::k444);
       },
       "1x1 1x1 1x1", true},
      {"422",
       [&](ByteSink &sink) {
         return EncodeJpeg(ViewOf(stripes), sink, 92, ChromaSubsampling::k422);
       },
       "2x1 1x1 1x1", false},
      {"420",
       [&](ByteSink &sink) {
         return EncodeJpeg(ViewOf(stripes), sink, 92, ChromaSubsampling::k420);
       },
       "2x2 1x1 1x1", false},
  };
  for (const auto &c : cases) {
    MemoryByteSink sink;
    ASSERT_TRUE(c.encode(sink).ok) << c.what;
    EXPECT_EQ(SamplingFactors(sink.bytes), c.factors) << c.what;
    DecodedPicture back;
    ASSERT_TRUE(
        JpegDecoder().Decode(Bytes(sink.bytes), sink.bytes.size(), back).Ok());
    // The red channel swings between 0 and 220. The gap between the two bounds, 12 and 30, keeps a
    // sharp result and a mixed one well apart.
    const double red = ChannelError(back, stripes, 2);
    if (c.sharp)
      EXPECT_LT(red, 12) << c.what;
    else
      EXPECT_GT(red, 30) << c.what;
  }
}

TEST(JpegEncoder, CanvasLayoutGivesTheSameFile) {
  const DecodedPicture picture = Cornered();
  PictureView canvasView;
  const auto store = AsCanvas(picture, canvasView);
  MemoryByteSink fromPicture;
  MemoryByteSink fromCanvas;
  ASSERT_TRUE(EncodeJpeg(ViewOf(picture), fromPicture).ok);
  ASSERT_TRUE(EncodeJpeg(canvasView, fromCanvas).ok);
  // Equal bytes show that neither the fourth byte of a canvas pixel nor the spare pixels around
  // the rows reach the file.
  EXPECT_EQ(fromPicture.bytes, fromCanvas.bytes);
  // No EXIF block: APP0 (JFIF) follows the start marker.
  EXPECT_EQ(fromPicture.bytes.substr(0, 4), "\xFF\xD8\xFF\xE0");
}

TEST(JpegEncoder, RefusesQualitiesOutOfRange) {
  const DecodedPicture picture = Cornered();
  // One below the range, one above it and a negative. Nothing may reach the sink, so a refused
  // call leaves no half-written file behind.
  for (const int quality : {0, 101, -5}) {
    MemoryByteSink sink;
    EXPECT_FALSE(EncodeJpeg(ViewOf(picture), sink, quality).ok) << quality;
    EXPECT_TRUE(sink.bytes.empty());
  }
}

TEST(TgaEncoder, WritesTopFirstRowsFromEitherLayout) {
  const DecodedPicture picture = Cornered();
  PictureView canvasView;
  const auto store = AsCanvas(picture, canvasView);
  for (const PictureView &view : {ViewOf(picture), canvasView}) {
    MemoryByteSink sink;
    ASSERT_TRUE(EncodeTga(view, sink).ok);
    // The header's 18 bytes and three for each of 30 pixels make 108, which leaves no room for an
    // image ID or a footer.
    ASSERT_EQ(sink.bytes.size(), 18u + 3 * 6 * 5);
    const TgaHeader header = ParseTgaHeader(Bytes(sink.bytes), 18);
    EXPECT_EQ(CheckTgaHeader(header), Outcome::kOk);
    EXPECT_EQ(header.width, 6);
    EXPECT_EQ(header.height, 5);
    // Bit 5 of the descriptor says that the top row comes first. The comparison below relies on
    // that order, and on the picture's rows lying in memory without gaps, as it reads all 90 bytes
    // from row 0.
    EXPECT_EQ(header.imageDescriptor, 0x20);
    EXPECT_EQ(
        sink.bytes.substr(18),
        std::string(reinterpret_cast<const char *>(picture.Row(0)), 3 * 6 * 5));
  }
}

// From a canvas, the same bytes as the window's writer gives for a picture
// stored top row first with no shift.
TEST(TgaEncoder, WritesTheWindowsBytesFromACanvas) {
  const DecodedPicture picture = Cornered();
  LRMemoryDC canvas(6, 5);
  ASSERT_TRUE(canvas.MakeStore());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const std::uint8_t *p = picture.Row(y) + 3 * x;
      // vPackPixel takes red first while the picture holds blue first, hence the indices 2, 1, 0.
      canvas.Row(y)[x] = vPackPixel(p[2], p[1], p[0]);
    }
  TgaHeader header;
  // Type 2 is uncompressed true colour. The fields have to describe the same kind of file that
  // EncodeTga writes, since the whole files are compared, headers included.
  header.imageType = 2;
  header.pixelDepth = 24;
  header.imageDescriptor = 0x20;
  header.width = 6;
  header.height = 5;
  const std::string path = Fixture("window.tga");
  ASSERT_EQ((TgaFileWriter{header, 0, 0}.Write(path.c_str(), canvas)),
            Outcome::kOk);

  // Reads the canvas as plain bytes, 24 to a row. This needs its rows to follow one another from
  // row 0 down and its packed pixels to lie in memory as blue, green, red and a spare byte.
  const PictureView view{reinterpret_cast<const std::uint8_t *>(canvas.Row(0)),
                         6, 5, 4 * 6, 4};
  MemoryByteSink sink;
  ASSERT_TRUE(EncodeTga(view, sink).ok);
  EXPECT_EQ(sink.bytes, ReadBytes(path));
}

// A full disk at any point of the file is reported as the sink's failure.
TEST(Encoders, ReportAFullSinkAnywhere) {
  const DecodedPicture picture = Expected("pair.left");
  using Encode = EncodeStatus (*)(const PictureView &, ByteSink &);
  // A function pointer cannot carry default arguments, so EncodeJpeg is wrapped in a lambda that
  // lets them apply.
  const struct {
    const char *what;
    Encode encode;
  } encoders[] = {
      {"PNG",
       [](const PictureView &v, ByteSink &s) { return EncodePng(v, s); }},
      {"JPEG",
       [](const PictureView &v, ByteSink &s) { return EncodeJpeg(v, s); }},
      {"TGA", EncodeTga},
  };
  for (const auto &e : encoders) {
    // Encoded once without a limit, to learn the size from which the rooms below are taken.
    MemoryByteSink whole;
    ASSERT_TRUE(e.encode(ViewOf(picture), whole).ok);
    // No room at all, too little even for a TGA header, half the file, and one byte short. The
    // last catches an encoder that ignores a failure in its final write.
    for (const std::size_t room :
         {std::size_t{0}, std::size_t{10}, whole.bytes.size() / 2,
          whole.bytes.size() - 1}) {
      FullSink sink(room);
      const EncodeStatus status = e.encode(ViewOf(picture), sink);
      EXPECT_FALSE(status.ok) << e.what << " " << room;
      // A false ok is not enough, as a refused quality gives that too; sinkFailed has to tell that
      // the writing went wrong.
      EXPECT_TRUE(status.sinkFailed) << e.what << " " << room;
    }
  }
}

} // namespace
