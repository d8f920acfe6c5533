#include "image/tgacodec.h"

namespace {

void PutWord(std::uint8_t *out, int value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

} // namespace

TgaHeader ParseTgaHeader(const std::uint8_t *bytes, std::size_t count) {
  std::uint8_t b[kTgaHeaderSize];
  for (std::size_t i = 0; i < kTgaHeaderSize; ++i)
    b[i] = i < count ? bytes[i] : 0xFF;
  const auto word = [&b](int at) {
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
  for (int x = 0; x < count; ++x, out += 3) {
    out[0] = static_cast<std::uint8_t>(vPixelBlue(row[x]));
    out[1] = static_cast<std::uint8_t>(vPixelGreen(row[x]));
    out[2] = static_cast<std::uint8_t>(vPixelRed(row[x]));
  }
}
