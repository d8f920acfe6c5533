#include "batch/formats/jpegdecoder.h"

#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/jpegheader.h"
#include "platform/memorybytesink.h"
#include "tests/formats/formatfixtures.h"
#include "tests/support/procstatus.h"

#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace {

DecodeStatus DecodeFile(const std::string &name, DecodedPicture &picture) {
  const std::string bytes = ReadBytes(Fixture(name));
  return JpegDecoder().Decode(Bytes(bytes), bytes.size(), picture);
}

// The same libjpeg-turbo decodes underneath, so the bytes are equal.
TEST(JpegDecoder, GivesPillowsPixels) {
  for (const char *name :
       {"baseline420", "baseline422", "baseline444", "progressive", "grey"}) {
    DecodedPicture picture;
    const DecodeStatus status = DecodeFile(std::string(name) + ".jpg", picture);
    ASSERT_TRUE(status.Ok()) << name << ": " << status.Message();
    EXPECT_TRUE(SamePicture(picture, Expected(name))) << name;
  }
}

TEST(JpegDecoder, TurnsEveryExifOrientationUpright) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string name = "orientation" + std::to_string(orientation);
    DecodedPicture picture;
    ASSERT_TRUE(DecodeFile(name + ".jpg", picture).Ok()) << name;
    EXPECT_TRUE(SamePicture(picture, Expected(name))) << name;
  }
}

// EXIF written by hand, each with a JFIF segment after it: big-endian, and
// the orientation stored as other types than the SHORT the standard asks
// for. Pillow turns the picture for any integer, but takes a BYTE for
// binary data and leaves the picture as stored.
TEST(JpegDecoder, ReadsTheOrientationAsPillowDoesWhateverItsType) {
  for (const char *name :
       {"orientation8mm", "orientation6long", "orientation7longmm",
        "orientation3sshort", "orientation5byte"}) {
    DecodedPicture picture;
    ASSERT_TRUE(DecodeFile(std::string(name) + ".jpg", picture).Ok()) << name;
    EXPECT_TRUE(SamePicture(picture, Expected(name))) << name;
  }
}

TEST(JpegDecoder, KeepsTheStoredOrientationWhenAsked) {
  const std::string bytes = ReadBytes(Fixture("orientation6.jpg"));
  DecodedPicture picture;
  ASSERT_TRUE(
      JpegDecoder().Decode(Bytes(bytes), bytes.size(), picture, false).Ok());
  EXPECT_EQ(picture.width, 37);
  EXPECT_EQ(picture.height, 23);
}

TEST(JpegDecoder, RefusesCmyk) {
  DecodedPicture picture;
  EXPECT_EQ(DecodeFile("cmyk.jpg", picture).result, Outcome::kCmyk);
  EXPECT_EQ(picture.pixels, nullptr);
}

// Each damage is refused with libjpeg's own words, and the picture given is
// left as it was.
TEST(JpegDecoder, RefusesDamagedAndCutFilesWithTheDecodersReason) {
  const std::string good = ReadBytes(Fixture("baseline420.jpg"));
  const std::string progressive = ReadBytes(Fixture("progressive.jpg"));
  JpegHeader header;
  ASSERT_TRUE(ParseJpegHeader(Bytes(good), good.size(), header));
  std::string badHuffman = good;
  // The scan data starts after the header segments; overwrite some of it.
  for (std::size_t i = good.size() - 200; i < good.size() - 150; ++i)
    badHuffman[i] = '\xFF';
  std::string noSignature = good;
  noSignature[1] = '\0';
  const struct {
    const char *what;
    std::string bytes;
    const char *reason;
  } cases[] = {
      {"cut in the scan", good.substr(0, good.size() - 150),
       "Premature end of JPEG file"},
      {"cut before the scan", good.substr(0, 300), ""},
      {"cut progressive", progressive.substr(0, progressive.size() * 2 / 3),
       "Premature end of JPEG file"},
      {"no end marker", good.substr(0, good.size() - 2),
       "Premature end of JPEG file"},
      {"damaged scan", badHuffman, ""},
      {"not a JPEG", noSignature, "Not a JPEG file"},
      {"empty", "", ""},
  };
  for (const auto &c : cases) {
    DecodedPicture picture;
    const DecodeStatus status =
        JpegDecoder().Decode(Bytes(c.bytes), c.bytes.size(), picture);
    EXPECT_EQ(status.result, Outcome::kCorrupt) << c.what;
    EXPECT_FALSE(status.reason.empty()) << c.what;
    EXPECT_NE(status.reason.find(c.reason), std::string::npos)
        << c.what << ": " << status.reason;
    EXPECT_EQ(picture.pixels, nullptr) << c.what;
  }
}

// Where each segment before the first scan starts, and where the frame
// header's segment ends.
struct SegmentStarts {
  std::vector<std::size_t> starts;
  std::size_t frameEnd = 0;
  std::size_t scanAt = 0;
};

SegmentStarts FindSegments(const std::string &jpeg) {
  SegmentStarts found;
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
    const std::size_t length = static_cast<std::uint8_t>(jpeg[at + 2]) << 8 |
                               static_cast<std::uint8_t>(jpeg[at + 3]);
    found.starts.push_back(at);
    if (marker == 0xDA) {
      found.scanAt = at;
      break;
    }
    if (marker == 0xC0 || marker == 0xC2)
      found.frameEnd = at + 2 + length;
    at += 2 + length;
  }
  return found;
}

// Every length a file can be cut to, from the start marker alone to past the
// frame header, is a damaged file: never a picture of no size. Cut where a
// segment ends, before the frame, the reason is that the frame is missing.
TEST(JpegDecoder, FileCutAtAnyLengthBeforeItsPictureIsDamaged) {
  for (const char *name : {"baseline420.jpg", "progressive.jpg"}) {
    const std::string good = ReadBytes(Fixture(name));
    const SegmentStarts segments = FindSegments(good);
    ASSERT_GT(segments.frameEnd, 0u) << name;
    ASSERT_GT(segments.scanAt, segments.frameEnd) << name;
    for (std::size_t cut = 2; cut <= segments.scanAt + 20; ++cut) {
      const std::string bytes = good.substr(0, cut);
      DecodedPicture picture;
      const DecodeStatus status =
          JpegDecoder().Decode(Bytes(bytes), bytes.size(), picture);
      EXPECT_EQ(status.result, Outcome::kCorrupt)
          << name << " cut to " << cut << ": " << status.Message();
      EXPECT_FALSE(status.reason.empty()) << name << " cut to " << cut;
      EXPECT_EQ(picture.pixels, nullptr) << name << " cut to " << cut;
    }
    for (const std::size_t cut : segments.starts) {
      if (cut >= segments.frameEnd)
        break;
      const std::string bytes = good.substr(0, cut);
      DecodedPicture picture;
      EXPECT_EQ(
          JpegDecoder().Decode(Bytes(bytes), bytes.size(), picture).Message(),
          "cannot be decoded: JPEG data ends before its frame header")
          << name << " cut to " << cut;
    }
  }
  // Whole, with no frame: tables alone, or nothing between the markers.
  const std::string tables =
      ReadBytes(Fixture("baseline420.jpg"))
          .substr(
              0,
              FindSegments(ReadBytes(Fixture("baseline420.jpg"))).starts[2]) +
      "\xFF\xD9";
  for (const std::string &bytes : {tables, std::string("\xFF\xD8\xFF\xD9")}) {
    DecodedPicture picture;
    EXPECT_EQ(
        JpegDecoder().Decode(Bytes(bytes), bytes.size(), picture).Message(),
        "cannot be decoded: JPEG data has no frame header before its picture")
        << bytes.size();
  }
}

// The frame header's height and width, big-endian after the precision byte.
std::string WithFrameSize(std::string jpeg, int width, int height) {
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
    const std::size_t length = static_cast<std::uint8_t>(jpeg[at + 2]) << 8 |
                               static_cast<std::uint8_t>(jpeg[at + 3]);
    if (marker == 0xC0 || marker == 0xC2) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height & 0xFF);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
    at += 2 + length;
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(JpegDecoder, RefusesSidesOverTheTgaLimit) {
  const std::string good = ReadBytes(Fixture("baseline420.jpg"));
  for (const auto &[width, height] :
       {std::pair{32768, 16}, std::pair{16, 32768}, std::pair{65000, 65000}}) {
    const std::string huge = WithFrameSize(good, width, height);
    DecodedPicture picture;
    EXPECT_EQ(JpegDecoder().Decode(Bytes(huge), huge.size(), picture).result,
              Outcome::kSizeNotSupported)
        << width << " x " << height;
  }
}

// A few hundred bytes that declare 20000 x 20000 pixels: the decoder stops
// where the data ends, long before it has written much of the 1.2 GB.
TEST(JpegDecoder, SmallFileDeclaringAHugePictureCostsLittle) {
  for (const char *name : {"baseline420.jpg", "progressive.jpg"}) {
    const std::string bomb =
        WithFrameSize(ReadBytes(Fixture(name)), 20000, 20000);
    ASSERT_TRUE(ResetPeakResident());
    const long long before = ProcStatusBytes("VmHWM");
    DecodedPicture picture;
    const DecodeStatus status =
        JpegDecoder().Decode(Bytes(bomb), bomb.size(), picture);
    EXPECT_NE(status.result, Outcome::kOk) << name;
    EXPECT_LT(ProcStatusBytes("VmHWM") - before, 200ll << 20) << name;
  }
}

// The sanitizers reserve more address space than any such limit allows.
#if !defined(__SANITIZE_ADDRESS__)
TEST(JpegDecoder, PictureLargerThanTheMemoryIsRefusedFromItsHeader) {
  const std::string bomb =
      WithFrameSize(ReadBytes(Fixture("progressive.jpg")), 32767, 32767);
  DecodedPicture picture;
  EXPECT_EQ(UnderAddressLimit([&] {
              return JpegDecoder().Decode(Bytes(bomb), bomb.size(), picture);
            }).result,
            Outcome::kSizeNotSupported);
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// Room for the decoded picture but not for its turned copy: the memory
// message, with the size of the store that could not be had.
TEST(JpegDecoder, NoMemoryToTurnThePictureGivesTheMemoryMessage) {
  MemoryByteSink jpeg;
  {
    DecodedPicture flat;
    ASSERT_TRUE(AllocatePicture(6000, 4000, flat).Ok());
    std::fill_n(flat.pixels.get(), 3 * 6000 * 4000, std::uint8_t{120});
    ASSERT_TRUE(EncodeJpeg(ViewOf(flat), jpeg).ok);
  }
  // An EXIF block of one entry, orientation 6, after the start marker.
  const std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0"
                         "\x01\0\0\0\x06\0\0\0\0\0\0\0",
                         32);
  const std::string turned =
      jpeg.bytes.substr(0, 2) + "\xFF\xE1" +
      std::string{'\0', static_cast<char>(2 + exif.size())} + exif +
      jpeg.bytes.substr(2);
  JpegHeader header;
  ASSERT_TRUE(ParseJpegHeader(Bytes(turned), turned.size(), header));
  ASSERT_EQ(ReadExifOrientation(header.exif), 6);
  DecodedPicture picture;
  const DecodeStatus status = UnderAddressLimit(
      [&] {
        return JpegDecoder().Decode(Bytes(turned), turned.size(), picture);
      },
      100ull << 20);
  EXPECT_EQ(status.result, Outcome::kSizeNotSupported);
  EXPECT_EQ(status.Message(),
            "not enough memory for a 4000 x 6000 picture now");
  EXPECT_EQ(picture.pixels, nullptr);
}
#endif

TEST(JpegDecoder, OneDecoderServesManyPictures) {
  JpegDecoder decoder;
  for (const char *name : {"cmyk", "baseline444", "grey", "baseline444"}) {
    const std::string bytes = ReadBytes(Fixture(std::string(name) + ".jpg"));
    DecodedPicture picture;
    const DecodeStatus status =
        decoder.Decode(Bytes(bytes), bytes.size(), picture);
    if (std::string(name) == "cmyk")
      EXPECT_EQ(status.result, Outcome::kCmyk);
    else
      EXPECT_TRUE(SamePicture(picture, Expected(name))) << name;
  }
}

} // namespace
