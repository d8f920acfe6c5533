/*
 * Turns the bytes of a TGA file into a grid of pixels that tests can compare. The header sizes a
 * zeroed picture, then a decoder fills it one row at a time, each row written straight into the
 * picture's own storage. This is done twice with separate decoders and pictures, so neither pass
 * can see the other's state.
 */
#ifndef TESTS_SUPPORT_TGADECODE_H
#define TESTS_SUPPORT_TGADECODE_H

#include "image/tgacodec.h"
#include "image/tgapixeldecoder.h"
#include "platform/memorybytesource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<vPixel> pixels;

  vPixel *Row(int y) {
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
  const vPixel *Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
  vPixel &At(int x, int y) { return Row(y)[x]; }
  vPixel At(int x, int y) const { return Row(y)[x]; }
  bool operator==(const Picture &) const = default;
};

inline Picture BlankPicture(const TgaHeader &h) {
  Picture p;
  p.width = std::max<int>(h.width, 0);
  p.height = std::max<int>(h.height, 0);
  // A negative side has become 0 by here, so the picture is empty and the row loop never runs.
  p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0);
  return p;
}

// The decoder keeps its own place in the data, so it must be fresh and its rows taken in order;
// TgaCanvasRow picks where the r-th one lands.
inline void DecodeInto(TgaPixelDecoder &decoder, const TgaHeader &h,
                       Picture &picture) {
  for (int r = 0; r < picture.height; ++r)
    decoder.DecodeRow(picture.Row(TgaCanvasRow(h, r)));
}

// Decodes a whole file (header included) of an accepted kind, once straight
// from memory and once through a byte source; both ways must agree.
inline Picture DecodeTga(const std::string &file) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(file.data());
  const TgaHeader h = ParseTgaHeader(bytes, file.size());
  // Capped so that a file shorter than the header leaves 0 bytes of pixels: 10 bytes give 10 - 10,
  // not a wrapped-around size.
  const std::size_t headerBytes =
      std::min<std::size_t>(file.size(), kTgaHeaderSize);

  Picture fromMemory = BlankPicture(h);
  TgaPixelDecoder memory(bytes + headerBytes, file.size() - headerBytes, h);
  DecodeInto(memory, h, fromMemory);

  Picture fromSource = BlankPicture(h);
  MemoryByteSource in(bytes + headerBytes, file.size() - headerBytes);
  TgaPixelDecoder source(in, h);
  DecodeInto(source, h, fromSource);

  // A mismatch fails the test without stopping it, and the caller still gets the picture decoded
  // from memory.
  EXPECT_TRUE(fromMemory == fromSource)
      << "decoding from memory and from a byte source differ";
  return fromMemory;
}

#endif
