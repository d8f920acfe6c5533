/*
 * Writes a picture as a TGA file: the header first, then the rows in bands that OrderedBands has
 * made and passes to the sink. The header's descriptor byte decides the order, top row first when
 * it is not zero and bottom row first otherwise.
 */
#include "batch/tgarows.h"

#include "batch/orderedbands.h"
#include "image/tgacodec.h"
#include "platform/bytesink.h"

#include <algorithm>

EncodeStatus WriteTgaRows(const PictureRows &picture, ByteSink &sink,
                          int threads) {
  std::uint8_t head[kTgaHeaderSize];
  EncodeTgaHeader(picture.tgaHeader, picture.columns, picture.rows, head);
  if (!sink.Write(head, sizeof head))
    return SinkFailed();

  const bool topFirst = picture.tgaHeader.imageDescriptor != 0;
  const int rows = picture.rows;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(picture.columns);
  const OrderedBands bands{rows, rowBytes, threads};
  const bool written = bands.Run(
      [&](int first, int count, std::uint8_t *out) {
        // Bottom up, a band of 16 that starts at 0 in a picture of 100 rows is made as rows 84 to
        // 99, then turned over so that row 99 is written first.
        if (topFirst) {
          picture.make(first, count, out);
          return;
        }
        // The band's rows from the bottom up are one run of rows from the
        // top down, made together and turned over in place.
        picture.make(rows - first - count, count, out);
        for (int i = 0, j = count - 1; i < j; ++i, --j)
          std::swap_ranges(out + i * rowBytes, out + (i + 1) * rowBytes,
                           out + j * rowBytes);
      },
      [&](const std::uint8_t *bytes, std::size_t size) {
        return sink.Write(bytes, size);
      });
  return written ? EncodeStatus{} : SinkFailed();
}
