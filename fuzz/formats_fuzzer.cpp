// Feeds one file, held in memory, through the batch tool's picture formats:
// the format sniffing, the JPEG header walk, the MP index, the EXIF
// orientation, and the JPEG, MPO, JPS and PNG decoders. Whatever they accept
// must be consistent: segments and pictures inside the file, an orientation
// of 1 to 8, pictures of the size their headers declare.

#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/mpoindex.h"
#include "batch/formats/pictureformat.h"
#include "batch/formats/pngdecoder.h"
#include "batch/formats/stereodecoder.h"
#include "fuzz/fuzzinput.h"

#include <cstdint>

namespace {

// Larger pictures are not decoded: they cost memory and time and reach no
// more of the parsing.
constexpr std::int64_t kMaxPixels = 512 * 512;

bool Inside(const std::uint8_t *data, std::size_t size,
            const JpegSegment &segment) {
  return !segment.Found() ||
         (segment.data >= data && segment.size <= size &&
          segment.data - data <=
              static_cast<std::ptrdiff_t>(size - segment.size));
}

bool Small(const JpegHeader &header) {
  return header.hasFrame &&
         std::int64_t{header.width} * header.height <= kMaxPixels;
}

bool SmallJpegAt(const std::uint8_t *data, std::size_t size) {
  JpegHeader header;
  return ParseJpegHeader(data, size, header) && Small(header);
}

void CheckPicture(const DecodeStatus &status, const DecodedPicture &picture) {
  if (!status.Ok())
    return;
  Require(picture.pixels != nullptr && picture.width >= 1 &&
          picture.height >= 1);
  // Every byte was written: reading them all shows the sanitizer any gap.
  unsigned sum = 0;
  for (int y = 0; y < picture.height; ++y)
    for (std::size_t i = 0; i < picture.RowBytes(); ++i)
      sum += picture.Row(y)[i];
  Require(sum <= 255u * picture.RowBytes() * picture.height);
}

void FuzzJpeg(const std::uint8_t *data, std::size_t size) {
  JpegHeader header;
  Require(ParseJpegHeader(data, size, header));
  Require(Inside(data, size, header.exif) && Inside(data, size, header.mpf) &&
          Inside(data, size, header.jps));
  const int orientation = ReadExifOrientation(header.exif);
  Require(orientation >= 1 && orientation <= 8);
  if (!Small(header))
    return;

  DecodedPicture picture;
  const DecodeStatus status = JpegDecoder().Decode(data, size, picture);
  CheckPicture(status, picture);
  if (status.Ok()) {
    const bool turned = orientation >= 5;
    Require(picture.width == (turned ? header.height : header.width));
    Require(picture.height == (turned ? header.width : header.height));
    DecodedPicture left;
    DecodedPicture right;
    const DecodeStatus halves =
        DecodeJps(data, size, JpsOrder::kCrossEyed, left, right);
    CheckPicture(halves, left);
    CheckPicture(halves, right);
    // Each stored half turned on its own.
    const int half = header.width / 2;
    if (halves.Ok())
      Require(left.width == (turned ? header.height : half) &&
              left.height == (turned ? half : header.height) &&
              right.width == left.width && right.height == left.height);
  }

  if (!header.mpf.Found())
    return;
  MpoPicture first;
  MpoPicture second;
  if (!ReadMpoIndex(data, size, header.mpf, first, second).Ok())
    return;
  Require(first.offset == 0 && first.size <= size);
  Require(second.offset < size && second.size <= size - second.offset);
  Require(data[second.offset] == 0xFF && data[second.offset + 1] == 0xD8);
  if (!SmallJpegAt(data + second.offset, second.size))
    return;
  DecodedPicture left;
  DecodedPicture right;
  const DecodeStatus pair = DecodeMpo(data, size, left, right);
  CheckPicture(pair, left);
  CheckPicture(pair, right);
}

void FuzzPng(const std::uint8_t *data, std::size_t size) {
  // The IHDR's width and height, big-endian at 16 and 20.
  if (size < 24)
    return;
  const auto field = [&](std::size_t at) {
    return std::int64_t{data[at]} << 24 | data[at + 1] << 16 |
           data[at + 2] << 8 | data[at + 3];
  };
  const std::int64_t width = field(16);
  const std::int64_t height = field(20);
  if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels)
    return;
  DecodedPicture picture;
  const DecodeStatus status = DecodePng(data, size, picture);
  CheckPicture(status, picture);
  if (status.Ok())
    Require(picture.width == width && picture.height == height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  switch (SniffPictureFormat(data, size)) {
  case PictureFormat::kJpeg:
  case PictureFormat::kMpo:
  case PictureFormat::kJps:
    FuzzJpeg(data, size);
    break;
  case PictureFormat::kPng:
    FuzzPng(data, size);
    break;
  case PictureFormat::kTga:
  case PictureFormat::kUnknown:
    break;
  }
  return 0;
}
