#include "batch/formats/stereodecoder.h"

#include "batch/formats/bothatonce.h"
#include "batch/formats/decodememory.h"
#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/mpoindex.h"
#include "batch/formats/orientation.h"
#include "platform/pixelmemory.h"

#include <cstring>

DecodeStatus DecodeMpo(const std::uint8_t *data, std::size_t size,
                       DecodedPicture &left, DecodedPicture &right) {
  JpegHeader header;
  if (!ParseJpegHeader(data, size, header) || !header.mpf.Found())
    return Refused(Outcome::kUnknownFormat);
  MpoPicture first;
  MpoPicture second;
  if (DecodeStatus refused =
          ReadMpoIndex(data, size, header.mpf, first, second);
      !refused.Ok())
    return refused;

  DecodedPicture leftEye;
  DecodedPicture rightEye;
  DecodeStatus leftStatus;
  DecodeStatus rightStatus;
  // One after the other when both at once might not fit: then the second
  // one's check sees what the first one took.
  const bool atOnce =
      DecodeMemoryNeeds(data + first.offset, first.size) +
          DecodeMemoryNeeds(data + second.offset, second.size) <=
      AvailablePixelMemory();
  RunBoth(
      atOnce,
      [&] {
        leftStatus =
            JpegDecoder().Decode(data + first.offset, first.size, leftEye);
      },
      [&] {
        rightStatus =
            JpegDecoder().Decode(data + second.offset, second.size, rightEye);
      });
  if (!leftStatus.Ok())
    return leftStatus;
  if (!rightStatus.Ok())
    return rightStatus;
  left = std::move(leftEye);
  right = std::move(rightEye);
  return {};
}

DecodeStatus DecodeJps(const std::uint8_t *data, std::size_t size,
                       JpsOrder order, DecodedPicture &left,
                       DecodedPicture &right) {
  // The halves are the eyes as stored; the orientation turns each of them,
  // not the whole, whose turned halves would mix both eyes.
  JpegHeader header;
  ParseJpegHeader(data, size, header);
  const int orientation = ReadExifOrientation(header.exif);
  DecodedPicture both;
  if (DecodeStatus refused =
          JpegDecoder().Decode(data, size, both, /*upright=*/false);
      !refused.Ok())
    return refused;
  const int half = both.width / 2;
  if (half < 1)
    return SideRefused();

  // The right half moves to a store of its own; the left half is packed to
  // the front of the decoded store, row by row, which never overtakes the
  // row being read.
  DecodedPicture rightHalf;
  if (DecodeStatus refused = AllocatePicture(half, both.height, rightHalf);
      !refused.Ok())
    return refused;
  const std::size_t halfBytes = rightHalf.RowBytes();
  for (int y = 0; y < both.height; ++y) {
    const std::uint8_t *row = both.Row(y);
    std::memcpy(rightHalf.Row(y), row + halfBytes, halfBytes);
    std::memmove(both.pixels.get() + y * halfBytes, row, halfBytes);
  }
  DecodedPicture leftHalf;
  leftHalf.width = half;
  leftHalf.height = both.height;
  leftHalf.pixels = std::move(both.pixels);
  for (DecodedPicture *eye : {&leftHalf, &rightHalf})
    if (DecodeStatus refused = ApplyOrientation(orientation, *eye);
        !refused.Ok())
      return refused;

  const bool crossEyed = order == JpsOrder::kCrossEyed;
  left = std::move(crossEyed ? rightHalf : leftHalf);
  right = std::move(crossEyed ? leftHalf : rightHalf);
  return {};
}
