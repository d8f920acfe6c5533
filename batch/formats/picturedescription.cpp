#include "batch/formats/picturedescription.h"

#include "batch/formats/decodedpicture.h"
#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/mpoindex.h"
#include "image/tgacodec.h"

#include <algorithm>

namespace {

DescribedPicture JpegPicture(const JpegHeader &header, std::size_t offset,
                             std::size_t size) {
  DescribedPicture picture;
  picture.offset = offset;
  picture.size = size;
  if (header.hasFrame) {
    picture.storedWidth = header.width;
    picture.storedHeight = header.height;
  }
  picture.orientation = ReadExifOrientation(header.exif);
  picture.workBytes = JpegDecoderWorkBytes(header);
  return picture;
}

// IHDR: width and height big-endian at 16 and 20, then bit depth, colour
// type, compression, filter and interlace method.
DescribedPicture PngPicture(const std::uint8_t *data, std::size_t size) {
  DescribedPicture picture;
  picture.size = size;
  if (size < 29)
    return picture;
  const auto field = [&](std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  const std::uint32_t width = field(16);
  const std::uint32_t height = field(20);
  // Sides past what an int holds are refused by the decoder all the same.
  if (width > INT32_MAX || height > INT32_MAX)
    return picture;
  picture.storedWidth = static_cast<int>(width);
  picture.storedHeight = static_cast<int>(height);
  // At most 8 bytes a pixel in the decoder's layout: for a row, or for the
  // whole of an interlaced picture.
  picture.workBytes = 8 * std::uint64_t{width} * (data[28] != 0 ? height : 1);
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
    description.pictures.push_back(JpegPicture(first, 0, size));
    return;
  }
  JpegHeader second;
  ParseJpegHeader(data + right.offset, right.size, second);
  description.pictures.push_back(JpegPicture(first, left.offset, left.size));
  description.pictures.push_back(JpegPicture(second, right.offset, right.size));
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
    description.pictures.push_back(JpegPicture(jpeg, 0, size));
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
