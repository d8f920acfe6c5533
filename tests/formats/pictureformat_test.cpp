/*
 * Checks that SniffPictureFormat tells a format from the leading bytes alone, at the shortest
 * lengths that suffice and just below them. Each case is a whole file, a cut one or a few made-up
 * bytes, with the format expected.
 */
#include "batch/formats/pictureformat.h"

#include "tests/formats/formatfixtures.h"

namespace {

TEST(PictureFormat, ToldByTheFirstBytesNotTheName) {
  const std::string jpeg = ReadBytes(Fixture("baseline420.jpg"));
  const std::string mpo = ReadBytes(Fixture("pair.mpo"));
  const std::string jps = ReadBytes(Fixture("pair.jps"));
  // A JPEG with the stereo descriptor segment after its start marker.
  const std::string marked =
      jpeg.substr(0, 2) + std::string("\xFF\xE3\x00\x0C_JPSJPS_\x00\x04", 14) +
      jpeg.substr(2);
  const std::string png = ReadBytes(Fixture("rgb8.png"));
  // TGA has no signature at its start, so an 18-byte header of zeros with image type 2 in its
  // third byte has to be enough.
  std::string tga(18, '\0');
  tga[2] = 2;
  // Strings holding NULs are given a length, or they would end at the first one. Octal \11 is
  // image type 9.
  const struct {
    const char *what;
    std::string bytes;
    PictureFormat format;
  } cases[] = {
      {"JPEG", jpeg, PictureFormat::kJpeg},
      {"JPEG header only", jpeg.substr(0, 3), PictureFormat::kJpeg},
      {"MPO", mpo, PictureFormat::kMpo},
      // ImageMagick writes no stereo descriptor: only the name tells.
      {"JPS without descriptor", jps, PictureFormat::kJpeg},
      {"JPS with descriptor", marked, PictureFormat::kJps},
      {"PNG", png, PictureFormat::kPng},
      {"PNG signature only", png.substr(0, 8), PictureFormat::kPng},
      {"PNG cut in the signature", png.substr(0, 7), PictureFormat::kUnknown},
      {"TGA true colour", tga, PictureFormat::kTga},
      {"TGA grey", std::string("\0\0\3", 3), PictureFormat::kTga},
      {"TGA colour-mapped RLE", std::string("\0\1\11", 3), PictureFormat::kTga},
      {"GIF", "GIF89a\1\0\1\0", PictureFormat::kUnknown},
      {"text", "hello, world", PictureFormat::kUnknown},
      {"two bytes", std::string("\0\0", 2), PictureFormat::kUnknown},
      {"empty", "", PictureFormat::kUnknown},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SniffPictureFormat(Bytes(c.bytes), c.bytes.size()), c.format)
        << c.what;
}

} // namespace
