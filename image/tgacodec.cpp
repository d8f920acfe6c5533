/*
 * Turns headers and pixel rows into file bytes and back, with no state and no file access of its
 * own. A reader parses the header, has it checked, and then places each decoded row through the
 * canvas row mapping; a writer encodes the header and rows the other way. Callers supply buffers
 * that are large enough, as nothing here checks their size.
 */
#include "image/tgacodec.h"

#include <bit>
#include <cstring>

namespace {

void PutWord(std::uint8_t *out, int value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// In memory a pixel is blue, green, red, 255 on a little-endian machine,
// which lets the loops below move whole words instead of bytes.
constexpr bool kWordsAreBlueGreenRed =
    std::endian::native == std::endian::little;

void PutPixel(vPixel p, std::uint8_t *out) {
  out[0] = static_cast<std::uint8_t>(vPixelBlue(p));
  out[1] = static_cast<std::uint8_t>(vPixelGreen(p));
  out[2] = static_cast<std::uint8_t>(vPixelRed(p));
}

} // namespace

TgaHeader ParseTgaHeader(const std::uint8_t *bytes, std::size_t count) {
  std::uint8_t b[kTgaHeaderSize];
  for (std::size_t i = 0; i < kTgaHeaderSize; ++i)
    b[i] = i < count ? bytes[i] : 0xFF;
  const auto word = [&b](int at) {
    // Low byte first: 0x80, 0x02 gives 640. Values from 0x8000 up turn negative, so a width whose
    // bytes are both missing reads as -1 and is refused by the size check.
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
  };

  TgaHeader h;
  h.idLength = b[0];
  h.colorMapType = b[1];
  h.imageType = b[2];
  h.colorMapFirst = word(3);
  h.colorMapLength = word(5);
  h.colorMapEntrySize = b[7];
  h.xOrigin = word(8);
  h.yOrigin = word(10);
  h.width = word(12);
  h.height = word(14);
  h.pixelDepth = b[16];
  h.imageDescriptor = b[17];
  return h;
}

Outcome CheckTgaHeader(const TgaHeader &h) {
  if (h.colorMapType == 1 || h.imageType != 2)
    return Outcome::kNotTrueColor;
  if (h.pixelDepth != 24)
    return Outcome::kNot24Bit;
  if (h.width <= 0 || h.height <= 0)
    return Outcome::kSizeNotSupported;
  return Outcome::kOk;
}

int TgaCanvasRow(const TgaHeader &h, int storedRow) {
  // For a zero descriptor and height 4, stored row 0 goes to canvas row 3 and stored row 3 to
  // canvas row 0.
  return h.imageDescriptor != 0 ? storedRow : h.height - 1 - storedRow;
}

void EncodeTgaHeader(const TgaHeader &h, int width, int height,
                     std::uint8_t out[kTgaHeaderSize]) {
  out[0] = 0;
  out[1] = h.colorMapType;
  out[2] = h.imageType;
  PutWord(out + 3, h.colorMapFirst);
  PutWord(out + 5, h.colorMapLength);
  out[7] = h.colorMapEntrySize;
  PutWord(out + 8, h.xOrigin);
  PutWord(out + 10, h.yOrigin);
  PutWord(out + 12, width);
  PutWord(out + 14, height);
  out[16] = h.pixelDepth;
  out[17] = h.imageDescriptor;
}

void EncodeTgaRow(const vPixel *row, int count, std::uint8_t *out) {
  int x = 0;
  if constexpr (kWordsAreBlueGreenRed) {
    // Four pixels make twelve bytes: one 8-byte and one 4-byte store.
    for (; x + 4 <= count; x += 4, out += 12) {
      // The low word ends with the third pixel's blue and green; its red opens the high word,
      // ahead of the fourth pixel.
      const std::uint64_t low = (row[x] & 0xFFFFFFull) |
                                std::uint64_t{row[x + 1] & 0xFFFFFFu} << 24 |
                                std::uint64_t{row[x + 2] & 0xFFFFu} << 48;
      const std::uint32_t high =
          (row[x + 2] >> 16 & 0xFFu) | (row[x + 3] & 0xFFFFFFu) << 8;
      std::memcpy(out, &low, sizeof low);
      std::memcpy(out + 8, &high, sizeof high);
    }
  }
  // Takes the up to three pixels left over, or the whole row where words have another byte order.
  for (; x < count; ++x, out += 3)
    PutPixel(row[x], out);
}

void DecodeTgaPixels(const std::uint8_t *bytes, int count, vPixel *out) {
  int x = 0;
  if constexpr (kWordsAreBlueGreenRed) {
    // Each pixel's word takes the next pixel's first byte along, which the
    // top byte's 255 covers; the last pixel has no next one to read.
    for (; x + 1 < count; ++x, bytes += 3) {
      std::uint32_t word;
      // Pixels lie three bytes apart, so words may start at unaligned addresses; memcpy allows
      // that.
      std::memcpy(&word, bytes, sizeof word);
      out[x] = word | 0xFF000000u;
    }
  }
  for (; x < count; ++x, bytes += 3)
    out[x] = vPackPixel(bytes[2], bytes[1], bytes[0]);
}
