#include "batch/formats/decodememory.h"

#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/pictureformat.h"
#include "image/tgacodec.h"

#include <algorithm>

namespace {

std::uint64_t PixelBytes(std::uint64_t width, std::uint64_t height) {
  return 3 * width * height;
}

std::uint64_t JpegNeeds(const std::uint8_t *data, std::size_t size) {
  JpegHeader header;
  if (!ParseJpegHeader(data, size, header) || !header.hasFrame)
    return 0;
  const std::uint64_t pixels = PixelBytes(header.width, header.height);
  const bool turned = ReadExifOrientation(header.exif) != 1;
  return pixels + JpegDecoderWorkBytes(header) + (turned ? pixels : 0);
}

// IHDR: width and height big-endian at 16 and 20, then bit depth, colour
// type, compression, filter and interlace method.
std::uint64_t PngNeeds(const std::uint8_t *data, std::size_t size) {
  if (size < 29)
    return 0;
  const auto field = [&](std::size_t at) {
    return std::uint64_t{data[at]} << 24 | std::uint64_t{data[at + 1]} << 16 |
           std::uint64_t{data[at + 2]} << 8 | data[at + 3];
  };
  const std::uint64_t width = field(16);
  const std::uint64_t height = field(20);
  // At most 8 bytes a pixel in the decoder's layout: for a row, or for the
  // whole of an interlaced picture.
  const std::uint64_t work = 8 * width * (data[28] != 0 ? height : 1);
  return PixelBytes(width, height) + work;
}

std::uint64_t TgaNeeds(const std::uint8_t *data, std::size_t size) {
  const TgaHeader header =
      ParseTgaHeader(data, std::min<std::size_t>(size, kTgaHeaderSize));
  if (header.width <= 0 || header.height <= 0)
    return 0;
  return PixelBytes(header.width, header.height) + 4 * header.width;
}

} // namespace

std::uint64_t DecodeMemoryNeeds(const std::uint8_t *data, std::size_t size) {
  switch (SniffPictureFormat(data, size)) {
  case PictureFormat::kJpeg:
  case PictureFormat::kMpo:
  case PictureFormat::kJps:
    return JpegNeeds(data, size);
  case PictureFormat::kPng:
    return PngNeeds(data, size);
  case PictureFormat::kTga:
    return TgaNeeds(data, size);
  case PictureFormat::kUnknown:
    break;
  }
  return 0;
}
