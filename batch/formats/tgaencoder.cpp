/*
 * Writes a TGA header and then the pixels as packed three-byte rows. Rows that are already packed
 * go to the sink in a single write; others are gathered into a reused buffer and written chunk by
 * chunk. A failed write ends the encoding at once.
 */
#include "batch/formats/tgaencoder.h"

#include "image/tgacodec.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t kTopFirst = 0x20;
// Rows are gathered into writes of about this size.
constexpr std::size_t kChunkBytes = 4 << 20;

} // namespace

EncodeStatus EncodeTga(const PictureView &picture, ByteSink &sink) {
  TgaHeader header;
  header.imageType = 2;
  header.pixelDepth = 24;
  header.imageDescriptor = kTopFirst;
  std::uint8_t head[kTgaHeaderSize];
  EncodeTgaHeader(header, picture.width, picture.height, head);
  if (!sink.Write(head, sizeof head))
    return SinkFailed();

  const std::size_t rowBytes = 3 * static_cast<std::size_t>(picture.width);
  if (picture.bytesPerPixel == 3 && picture.pitch == rowBytes) {
    if (!sink.Write(picture.pixels, rowBytes * picture.height))
      return SinkFailed();
    return {};
  }
  // At 4000 pixels a row is 12000 bytes, so a chunk holds 349 rows; a row larger than a chunk
  // still gets one.
  const int rowsPerChunk =
      static_cast<int>(std::max<std::size_t>(1, kChunkBytes / rowBytes));
  std::vector<std::uint8_t> chunk(rowBytes * rowsPerChunk);
  for (int y0 = 0; y0 < picture.height; y0 += rowsPerChunk) {
    const int rows = std::min(rowsPerChunk, picture.height - y0);
    std::uint8_t *out = chunk.data();
    for (int y = y0; y < y0 + rows; ++y) {
      const std::uint8_t *from = picture.Row(y);
      // Stepping by bytesPerPixel skips whatever follows the first three bytes of a pixel.
      for (int x = 0; x < picture.width; ++x, from += picture.bytesPerPixel) {
        *out++ = from[0];
        *out++ = from[1];
        *out++ = from[2];
      }
    }
    if (!sink.Write(chunk.data(), rowBytes * rows))
      return SinkFailed();
  }
  return {};
}
