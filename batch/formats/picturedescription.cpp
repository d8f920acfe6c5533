#include "batch/formats/picturedescription.h"

#include "batch/formats/decodedpicture.h"
#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/mpoindex.h"
#include "image/tgacodec.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kExifTagBytes = 6; // "Exif\0\0"

// A segment of the file that starts at `file`, `skipped` bytes into it.
FileSpan SpanOf(const std::uint8_t *file, const JpegSegment &segment,
                std::size_t skipped = 0) {
  return {static_cast<std::size_t>(segment.data - file) + skipped,
          segment.size - skipped};
}

DescribedPicture JpegPicture(const std::uint8_t *file, const JpegHeader &header,
                             std::size_t offset, std::size_t size) {
  DescribedPicture picture;
  picture.offset = offset;
  picture.size = size;
  if (header.hasFrame) {
    picture.storedWidth = header.width;
    picture.storedHeight = header.height;
  }
  picture.orientation = ReadExifOrientation(header.exif);
  picture.workBytes = JpegDecoderWorkBytes(header);
  if (header.exif.Found())
    picture.exif = SpanOf(file, header.exif, kExifTagBytes);
  for (const JpegSegment &piece : header.profile)
    picture.profile.push_back(SpanOf(file, piece));
  return picture;
}

std::uint32_t BigEndian32(const std::uint8_t *at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
         std::uint32_t{at[2]} << 8 | at[3];
}

// The first eXIf chunk, and the first iCCP chunk before the image data; a
// chunk that runs past the end of the file is left out.
void FindPngMetadata(const std::uint8_t *data, std::size_t size,
                     DescribedPicture &picture) {
  bool imageData = false;
  for (std::size_t at = 8; size - at >= 12;) {
    const std::uint64_t length = BigEndian32(data + at);
    if (length > size - at - 12)
      return;
    const char *type = reinterpret_cast<const char *>(data + at + 4);
    const FileSpan chunk{at + 8, static_cast<std::size_t>(length)};
    at += 12 + chunk.size;
    if (std::memcmp(type, "IEND", 4) == 0)
      return;
    imageData = imageData || std::memcmp(type, "IDAT", 4) == 0;
    if (std::memcmp(type, "iCCP", 4) == 0 && !imageData &&
        picture.profile.empty())
      picture.profile.push_back(chunk);
    if (std::memcmp(type, "eXIf", 4) == 0 && !picture.exif)
      picture.exif = chunk;
  }
}

DescribedPicture PngPicture(const std::uint8_t *data, std::size_t size) {
  DescribedPicture picture;
  picture.size = size;
  if (size < 29)
    return picture;
  const std::uint32_t width = BigEndian32(data + 16);
  const std::uint32_t height = BigEndian32(data + 20);
  // Sides past what an int holds are refused by the decoder all the same.
  if (width > INT32_MAX || height > INT32_MAX)
    return picture;
  picture.storedWidth = static_cast<int>(width);
  picture.storedHeight = static_cast<int>(height);
  // At most 8 bytes a pixel in the decoder's layout: for a row, or for the
  // whole of an interlaced picture.
  picture.workBytes = 8 * std::uint64_t{width} * (data[28] != 0 ? height : 1);
  FindPngMetadata(data, size, picture);
  return picture;
}

DescribedPicture TgaPicture(const std::uint8_t *data, std::size_t size) {
  const TgaHeader header =
      ParseTgaHeader(data, std::min<std::size_t>(size, kTgaHeaderSize));
  DescribedPicture picture;
  picture.size = size;
  if (header.width <= 0 || header.height <= 0)
    return picture;
  picture.storedWidth = header.width;
  picture.storedHeight = header.height;
  // The decoder's row of pixels.
  picture.workBytes = 4 * std::uint64_t(header.width);
  return picture;
}

// The MPO's first two pictures from its index, each from its own header;
// the first alone when the index cannot be read.
void DescribeMpo(const std::uint8_t *data, std::size_t size,
                 const JpegHeader &first, PictureDescription &description) {
  MpoPicture left;
  MpoPicture right;
  if (!ReadMpoIndex(data, size, first.mpf, left, right).Ok()) {
    description.pictures.push_back(JpegPicture(data, first, 0, size));
    return;
  }
  JpegHeader second;
  ParseJpegHeader(data + right.offset, right.size, second);
  description.pictures.push_back(
      JpegPicture(data, first, left.offset, left.size));
  description.pictures.push_back(
      JpegPicture(data, second, right.offset, right.size));
}

} // namespace

bool DescribedPicture::Known() const {
  return PictureSizeFits(storedWidth, storedHeight, 0, UINT64_MAX);
}

std::uint64_t DescribedPicture::PixelBytes() const {
  if (!Known())
    return 0;
  return 3 * static_cast<std::uint64_t>(storedWidth) *
         static_cast<std::uint64_t>(storedHeight);
}

PictureDescription DescribePicture(const std::uint8_t *data, std::size_t size) {
  PictureDescription description;
  JpegHeader jpeg;
  description.format = SniffPictureFormat(data, size, jpeg);
  switch (description.format) {
  case PictureFormat::kJpeg:
  case PictureFormat::kJps:
    description.pictures.push_back(JpegPicture(data, jpeg, 0, size));
    break;
  case PictureFormat::kMpo:
    DescribeMpo(data, size, jpeg, description);
    break;
  case PictureFormat::kPng:
    description.pictures.push_back(PngPicture(data, size));
    break;
  case PictureFormat::kTga:
    description.pictures.push_back(TgaPicture(data, size));
    break;
  case PictureFormat::kUnknown:
    break;
  }
  return description;
}

std::vector<DescribedPicture> StereoEyes(const PictureDescription &description,
                                         bool namedJps) {
  const std::vector<DescribedPicture> &pictures = description.pictures;
  if (description.format == PictureFormat::kMpo)
    return pictures.size() >= 2 ? pictures : std::vector<DescribedPicture>{};
  const bool jps = description.format == PictureFormat::kJps ||
                   (description.format == PictureFormat::kJpeg && namedJps);
  if (!jps || pictures.empty())
    return {};
  // Each half is cut from the picture as stored; an odd last column is
  // left out.
  DescribedPicture half = pictures[0];
  half.storedWidth /= 2;
  half.workBytes = 0;
  return {half, half};
}
