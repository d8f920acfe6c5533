#include "batch/formats/pictureformat.h"

#include "batch/formats/jpegheader.h"

#include <cstring>

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P',  'N',  'G',
                                           0x0D, 0x0A, 0x1A, 0x0A};

// Truevision TGA 2.0: no image data, colour-mapped, true-colour, grey, their
// run-length encoded forms, and the two Huffman-coded colour-mapped types.
bool IsTgaImageType(std::uint8_t type) {
  switch (type) {
  case 0:
  case 1:
  case 2:
  case 3:
  case 9:
  case 10:
  case 11:
  case 32:
  case 33:
    return true;
  default:
    return false;
  }
}

} // namespace

PictureFormat SniffPictureFormat(const std::uint8_t *data, std::size_t size) {
  JpegHeader jpeg;
  return SniffPictureFormat(data, size, jpeg);
}

PictureFormat SniffPictureFormat(const std::uint8_t *data, std::size_t size,
                                 JpegHeader &jpeg) {
  jpeg = JpegHeader();
  if (size >= sizeof kPngSignature &&
      std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
    return PictureFormat::kPng;
  if (ParseJpegHeader(data, size, jpeg)) {
    if (jpeg.mpf.Found())
      return PictureFormat::kMpo;
    if (jpeg.jps.Found())
      return PictureFormat::kJps;
    return PictureFormat::kJpeg;
  }
  // Byte 2 of the 18-byte header is the image type.
  if (size >= 3 && IsTgaImageType(data[2]))
    return PictureFormat::kTga;
  return PictureFormat::kUnknown;
}
