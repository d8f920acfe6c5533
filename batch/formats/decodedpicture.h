#ifndef BATCH_FORMATS_DECODEDPICTURE_H
#define BATCH_FORMATS_DECODEDPICTURE_H

#include "batch/formats/decodestatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A decoded picture: 3 bytes a pixel in the order blue, green, red (as TGA
// stores them), the top row first, the rows one after another.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint8_t[]> pixels;

  std::size_t RowBytes() const { return 3 * static_cast<std::size_t>(width); }
  std::uint8_t *Row(int y) { return pixels.get() + y * RowBytes(); }
  const std::uint8_t *Row(int y) const { return pixels.get() + y * RowBytes(); }
};

constexpr int kMaxPictureSide = 32767;

// True when a width x height picture has sides of 1 to 32767 pixels and
// `extraBytes` more than its pixels fit in `availableBytes`.
bool PictureSizeFits(std::int64_t width, std::int64_t height,
                     std::uint64_t extraBytes, std::uint64_t availableBytes);

// Gives `picture` an uninitialised store for width x height pixels once the
// size has been checked against the memory free now, with room left for
// `extraBytes` that the decoder needs besides. kSizeNotSupported, and
// `picture` unchanged, when it does not fit; when only the memory is short
// the reason says so, with the size.
DecodeStatus AllocatePicture(std::int64_t width, std::int64_t height,
                             DecodedPicture &picture,
                             std::uint64_t extraBytes = 0);

// The same for a picture to be written, whose sides may be up to `maxSide`
// pixels, what its output format holds.
DecodeStatus AllocatePictureUpTo(std::int64_t width, std::int64_t height,
                                 std::int64_t maxSide, DecodedPicture &picture);

#endif
