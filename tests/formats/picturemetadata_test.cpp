// The metadata of a picture read is found where its file keeps it and
// checked piece by piece, and what the encoders write is read back the same.

#include "batch/formats/decodedpicture.h"
#include "batch/formats/exifrewrite.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/jpegmetadata.h"
#include "batch/formats/picturedescription.h"
#include "batch/formats/picturemetadata.h"
#include "batch/formats/pngdecoder.h"
#include "batch/formats/pngencoder.h"
#include "platform/memorybytesink.h"
#include "tests/formats/pngchunks.h"
#include "tests/support/procstatus.h"
#include "tests/support/testprofiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::uint8_t *Data(const std::string &bytes) {
  return reinterpret_cast<const std::uint8_t *>(bytes.data());
}

// Sample values step by 9 along a row and 40 down, wrapping past 255: the last is 160 + 153 = 313,
// stored as 57. Neighbouring rows and channels differ, so a shifted copy would not compare equal.
DecodedPicture SmallPicture() {
  DecodedPicture picture;
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(AllocatePicture(6, 5, picture).Ok());
  for (int y = 0; y < 5; ++y)
    for (std::size_t i = 0; i < picture.RowBytes(); ++i)
      picture.Row(y)[i] = static_cast<std::uint8_t>(40 * y + 9 * i);
  return picture;
}

// An EXIF block as a camera writes it: a model, little-endian.
std::vector<std::uint8_t> CameraTiff() {
  // Ten letters and a NUL make the count of 0x0B in the entry. The text starts at 8 + 2 + 12 + 4 =
  // 26, the entry's 0x1A, so a longer header or a second entry would mean changing that offset.
  const std::string model = "TestCam 3D";
  std::string tiff("II*\0\x08\0\0\0", 8);
  tiff += std::string("\x01\0", 2);                              // one entry
  tiff += std::string("\x10\x01\x02\0\x0B\0\0\0\x1A\0\0\0", 12); // at 26
  tiff += std::string(4, '\0');
  tiff += model + std::string(1, '\0');
  return {tiff.begin(), tiff.end()};
}

// Goes the way a reader of files does: the description gives the format and the picture's place,
// and the metadata is read from there.
PictureMetadata MetadataOf(const std::string &file) {
  const PictureDescription description =
      DescribePicture(Data(file), file.size());
  EXPECT_EQ(description.pictures.size(), 1u);
  // A failed EXPECT does not stop the function, so the empty list is caught before pictures[0] is
  // used.
  if (description.pictures.empty())
    return {};
  return ReadPictureMetadata(Data(file), file.size(), description.format,
                             description.pictures[0]);
}

// Both kinds of metadata at once. The 6 x 5 given to RewriteExif is the size of SmallPicture,
// which these blocks are written with.
EmbeddedMetadata Embedded(const ColourProfile &profile) {
  const std::vector<std::uint8_t> tiff = CameraTiff();
  std::string problem;
  EmbeddedMetadata metadata;
  metadata.exif = RewriteExif(tiff.data(), tiff.size(), 6, 5, problem);
  EXPECT_EQ(problem, "");
  metadata.profile = profile;
  metadata.profileName = "Display P3 (sampled)";
  return metadata;
}

TEST(JpegMetadata, AProfileIsSplitIntoNumberedSegments) {
  const ColourProfile profile = MakeTestProfile(TestProfile::kLargeDisplayP3);
  // The segment sizes below hold for a profile of exactly this length.
  ASSERT_EQ(profile.size(), 180604u);
  const EmbeddedMetadata metadata = Embedded(profile);
  const std::vector<JpegMarkerSegment> segments =
      JpegMetadataSegments(metadata);
  // One EXIF segment first, then three for the profile.
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[0].marker, 0xE1);
  EXPECT_EQ(segments[0].payload, metadata.exif);
  // A JPEG segment's length field stops at 65535 and counts its own two bytes; less the 14-byte
  // profile header, 65519 are left. Twice that and 49566 make 180604.
  const std::size_t sizes[] = {65519, 65519, 49566};
  ColourProfile joined;
  for (int i = 0; i < 3; ++i) {
    const JpegMarkerSegment &segment = segments[i + 1];
    EXPECT_EQ(segment.marker, 0xE2);
    ASSERT_EQ(segment.payload.size(), 14 + sizes[i]);
    EXPECT_EQ(std::memcmp(segment.payload.data(), "ICC_PROFILE\0", 12), 0);
    // Numbers start at 1, not 0, and the byte after holds the total, the same in each segment.
    EXPECT_EQ(segment.payload[12], i + 1);
    EXPECT_EQ(segment.payload[13], 3);
    joined.insert(joined.end(), segment.payload.begin() + 14,
                  segment.payload.end());
  }
  EXPECT_EQ(joined, profile);
}

// What the encoders write, their readers read back: the EXIF block and the
// profile as they were given, and the pixels as they are without them.
TEST(PictureMetadata, WhatIsWrittenIsReadBack) {
  const DecodedPicture picture = SmallPicture();
  for (const TestProfile kind :
       {TestProfile::kDisplayP3, TestProfile::kLargeDisplayP3}) {
    const EmbeddedMetadata metadata = Embedded(MakeTestProfile(kind));
    // The EXIF block to be written carries a six-byte prefix before its TIFF data; the reader
    // gives back the TIFF data alone, so the prefix is left out of what is expected.
    const std::vector<std::uint8_t> tiff(metadata.exif.begin() + 6,
                                         metadata.exif.end());
    MemoryByteSink jpeg;
    ASSERT_TRUE(
        EncodeJpeg(ViewOf(picture), jpeg, 92, ChromaSubsampling::k444, metadata)
            .ok);
    MemoryByteSink png;
    ASSERT_TRUE(EncodePng(ViewOf(picture), png, 1, kPngBandBytes, metadata).ok);
    // One file of each format goes through the same reader, which has to tell them apart by
    // itself.
    for (const std::string *file : {&jpeg.bytes, &png.bytes}) {
      SCOPED_TRACE(file == &png.bytes ? "PNG" : "JPEG");
      const PictureMetadata read = MetadataOf(*file);
      EXPECT_EQ(read.exif, tiff);
      EXPECT_EQ(read.exifProblem, "");
      EXPECT_EQ(read.profile, metadata.profile);
      EXPECT_EQ(read.profileProblem, "");
    }
    DecodedPicture decoded;
    ASSERT_TRUE(DecodePng(Data(png.bytes), png.bytes.size(), decoded).Ok());
    // A single comparison covers the whole picture, which relies on its rows lying one after
    // another without gaps.
    EXPECT_EQ(std::memcmp(decoded.pixels.get(), picture.pixels.get(),
                          picture.RowBytes() * picture.height),
              0);
    // The metadata comes right after the JFIF segment, before the tables.
    EXPECT_EQ(jpeg.bytes.substr(20, 2), "\xFF\xE1");
    // And before the PNG's image data: IHDR, iCCP, eXIf, IDAT.
    EXPECT_EQ(png.bytes.substr(37, 4), "iCCP");
    // A missing eXIf would give npos, the largest value, and fail here too.
    EXPECT_LT(png.bytes.find("eXIf"), png.bytes.find("IDAT"));
  }
}

// A JPEG file whose profile segments, taken from `segments`, come in the
// order `order` gives (numbers from 1); `count` replaces the count each
// says when it is not 0.
std::string JpegWithSegments(const std::vector<JpegMarkerSegment> &segments,
                             const std::vector<int> &order, int count = 0) {
  MemoryByteSink jpeg;
  // Encoded without metadata, so the segments put in below are the only profile segments in the
  // file.
  EXPECT_TRUE(EncodeJpeg(ViewOf(SmallPicture()), jpeg).ok);
  std::vector<JpegMarkerSegment> chosen;
  for (const int number : order) {
    // A copy, so that changing its count leaves `segments` as it was for the next case.
    chosen.push_back(segments[static_cast<std::size_t>(number) - 1]);
    if (count)
      chosen.back().payload[13] = static_cast<std::uint8_t>(count);
  }
  const std::vector<std::uint8_t> bytes = JpegSegmentBytes(chosen);
  // The first 20 bytes are the start marker (2) and the JFIF segment (18); the chosen segments go
  // right after them.
  return jpeg.bytes.substr(0, 20) + std::string(bytes.begin(), bytes.end()) +
         jpeg.bytes.substr(20);
}

// The number of segments is checked before their numbering: 1, 3 and 1, 2, 3, 3 are reported by
// how many there are, and 1, 2, 2, which has the right number, by its repeat.
TEST(PictureMetadata, ProfileSegmentsAreJoinedByTheirNumbers) {
  EmbeddedMetadata metadata;
  metadata.profile = MakeTestProfile(TestProfile::kLargeDisplayP3);
  const std::vector<JpegMarkerSegment> segments =
      JpegMetadataSegments(metadata);
  // No EXIF block is set, so these are profile segments only and number n stands at index n - 1.
  ASSERT_EQ(segments.size(), 3u);
  const struct {
    const char *name;
    std::vector<int> order;
    int count;
    std::string problem;
  } cases[] = {
      {"in order", {1, 2, 3}, 0, ""},
      {"any order", {3, 1, 2}, 0, ""},
      {"one missing", {1, 3}, 0, "the file has 2 of its 3 segments"},
      {"one twice", {1, 2, 2}, 0, "its segments are not numbered 1 to 3"},
      {"too many", {1, 2, 3, 3}, 0, "the file has 4 of its 3 segments"},
      {"numbered past the count",
       {1, 2, 3},
       2,
       "the file has 3 of its 2 segments"},
  };
  for (const auto &c : cases) {
    const PictureMetadata read =
        MetadataOf(JpegWithSegments(segments, c.order, c.count));
    EXPECT_EQ(read.profileProblem, c.problem) << c.name;
    // A profile with a problem is dropped whole; no partly joined one is handed on.
    EXPECT_EQ(read.profile,
              c.problem.empty() ? metadata.profile : ColourProfile())
        << c.name;
  }
}

// A PNG profile is inflated no further than 4 MiB, whatever it would come
// to, and its chunk is checked before it is inflated.
TEST(PictureMetadata, PngProfilesAreCheckedAndInflatedNoFurtherThanTheLimit) {
  // A good chunk is a name, a NUL, a method byte of 0 and the deflated stream. The last three
  // cases each spoil one of these parts. 1 MiB of zeros is within the limit and inflates well, so
  // it gets as far as the size field in the profile itself, which reads 0.
  const struct {
    const char *name;
    std::string chunk;
    std::string problem;
  } cases[] = {
      {"1 GiB", InflatingChunk(Inflating::kProfile, ZerosStream(1024)),
       "it is larger than 4 MiB"},
      {"5 MiB", InflatingChunk(Inflating::kProfile, ZerosStream(5)),
       "it is larger than 4 MiB"},
      {"1 MiB of zeros", InflatingChunk(Inflating::kProfile, ZerosStream(1)),
       "its size field says 0 bytes, it has 1048576"},
      {"cut stream",
       PngChunk("iCCP",
                std::string("camera\0\0", 8) + ZerosStream(1).substr(0, 100)),
       "its compressed data is damaged"},
      {"no name", PngChunk("iCCP", std::string("\0\0", 2) + ZerosStream(1)),
       "its chunk has no name"},
      {"unknown method",
       PngChunk("iCCP", std::string("camera\0\1", 8) + ZerosStream(1)),
       "its chunk has no deflated data"},
  };
  for (const auto &c : cases) {
    // Built before the peak is reset, so that the memory taken to make the file is not counted.
    const std::string png = TwoByTwoPng(c.chunk);
    // The peak only rises until it is reset; one left by an earlier case or test would hide the
    // growth measured here.
    ASSERT_TRUE(ResetPeakResident());
    const long long before = ProcStatusBytes("VmHWM");
    const PictureMetadata read = MetadataOf(png);
    // Room for the 4 MiB limit and the reader's other buffers, but far below the 1 GiB the first
    // case would come to. The 5 MiB case would stay under this bound even if inflated whole, so
    // there the message is what shows the limit.
    EXPECT_LT(ProcStatusBytes("VmHWM") - before, 24ll << 20) << c.name;
    EXPECT_EQ(read.profileProblem, c.problem) << c.name;
    EXPECT_TRUE(read.profile.empty()) << c.name;
  }
}

} // namespace
