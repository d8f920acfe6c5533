#include "batch/formats/jpegheader.h"

#include "batch/formats/jpegdecoder.h"
#include "batch/formats/pictureformat.h"
#include "batch/formats/stereodecoder.h"
#include "tests/formats/formatfixtures.h"

namespace {

// The file with `fill` bytes 0xFF put before the marker of its first segment
// of type `marker`, as a marker may be preceded by any number of them.
std::string WithFillBefore(const std::string &jpeg, std::uint8_t marker,
                           std::size_t fill) {
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at + 1] == '\xFF') {
      ++at; // fill put in before
      continue;
    }
    if (static_cast<std::uint8_t>(jpeg[at + 1]) == marker)
      return jpeg.substr(0, at) + std::string(fill, '\xFF') + jpeg.substr(at);
    at += 2 + (static_cast<std::uint8_t>(jpeg[at + 2]) << 8 |
               static_cast<std::uint8_t>(jpeg[at + 3]));
  }
  ADD_FAILURE() << "no segment of marker " << int(marker);
  return jpeg;
}

// Fill bytes before the EXIF, the frame or both: the orientation and the
// frame are still found, and the picture comes out turned.
TEST(JpegHeader, MarkersAfterFillBytesAreRead) {
  const std::string plain = ReadBytes(Fixture("orientation6.jpg"));
  const std::string beforeExif = WithFillBefore(plain, 0xE1, 1);
  const std::string beforeFrame = WithFillBefore(plain, 0xC0, 3);
  for (const std::string &jpeg :
       {beforeExif, beforeFrame, WithFillBefore(beforeExif, 0xC0, 5)}) {
    ASSERT_GT(jpeg.size(), plain.size());
    JpegHeader header;
    ASSERT_TRUE(ParseJpegHeader(Bytes(jpeg), jpeg.size(), header));
    EXPECT_TRUE(header.exif.Found()) << jpeg.size();
    EXPECT_TRUE(header.hasFrame) << jpeg.size();
    EXPECT_EQ(header.width, 37);
    EXPECT_EQ(header.height, 23);
    DecodedPicture picture;
    ASSERT_TRUE(JpegDecoder().Decode(Bytes(jpeg), jpeg.size(), picture).Ok());
    EXPECT_TRUE(SamePicture(picture, Expected("orientation6"))) << jpeg.size();
  }
}

// An MP index or a stereo descriptor after fill bytes still makes the file
// an MPO or a JPS file; the MPO's pair comes out whole.
TEST(JpegHeader, StereoSegmentsAfterFillBytesAreFound) {
  const std::string pair = ReadBytes(Fixture("pair.mpo"));
  std::string mpo = WithFillBefore(pair, 0xE2, 2);
  JpegHeader header;
  ASSERT_TRUE(ParseJpegHeader(Bytes(mpo), mpo.size(), header));
  ASSERT_TRUE(header.mpf.Found());
  // The second picture's offset counts from the MP header, which moved with
  // it; the first picture, though, grew by the fill bytes. Its size is the
  // first entry's, after the IFD at 8 and its three tags (Pillow's layout).
  const std::size_t sizeField =
      static_cast<std::size_t>(header.mpf.data + 4 - Bytes(mpo)) + 8 + 2 +
      3 * 12 + 4 + 4;
  std::uint32_t firstSize = 0;
  for (int i = 3; i >= 0; --i)
    firstSize = firstSize << 8 | static_cast<std::uint8_t>(mpo[sizeField + i]);
  ASSERT_LT(firstSize, pair.size());
  firstSize += static_cast<std::uint32_t>(mpo.size() - pair.size());
  for (int i = 0; i < 4; ++i)
    mpo[sizeField + i] = static_cast<char>(firstSize >> 8 * i);
  EXPECT_EQ(SniffPictureFormat(Bytes(mpo), mpo.size()), PictureFormat::kMpo);
  DecodedPicture left;
  DecodedPicture right;
  const DecodeStatus status = DecodeMpo(Bytes(mpo), mpo.size(), left, right);
  ASSERT_TRUE(status.Ok()) << status.Message();
  EXPECT_TRUE(SamePicture(left, Expected("pair.left")));
  EXPECT_TRUE(SamePicture(right, Expected("pair.right")));

  const std::string jpeg = ReadBytes(Fixture("baseline420.jpg"));
  const std::string marked =
      jpeg.substr(0, 2) +
      std::string("\xFF\xFF\xFF\xE3\x00\x0C_JPSJPS_\x00\x04", 16) +
      jpeg.substr(2);
  EXPECT_EQ(SniffPictureFormat(Bytes(marked), marked.size()),
            PictureFormat::kJps);
}

} // namespace
