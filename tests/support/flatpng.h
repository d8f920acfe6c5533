#ifndef TESTS_SUPPORT_FLATPNG_H
#define TESTS_SUPPORT_FLATPNG_H

#include "batch/formats/decodedpicture.h"
#include "batch/formats/pngencoder.h"
#include "platform/memorybytesink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// A PNG file of width x height whose every channel is 90, written by the
// batch tool's encoder: small on the disk, large once decoded. Empty when it
// cannot be made.
inline std::string FlatPng(int width, int height) {
  DecodedPicture flat;
  if (!AllocatePicture(width, height, flat).Ok())
    return {};
  std::fill_n(flat.pixels.get(), std::size_t{3} * width * height,
              std::uint8_t{90});
  MemoryByteSink png;
  if (!EncodePng(ViewOf(flat), png).ok)
    return {};
  return png.bytes;
}

#endif
