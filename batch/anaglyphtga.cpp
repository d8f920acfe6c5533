/*
 * Writes the header to the sink first, then has bands of rows made by one callback and written by
 * the other.
 */
#include "batch/anaglyphtga.h"

#include "batch/orderedbands.h"
#include "image/tgacodec.h"
#include "platform/bytesink.h"

bool WriteAnaglyphTga(const AnaglyphPipeline &pipeline, const TgaHeader &last,
                      ByteSink &sink, int threads) {
  if (!pipeline.Overlaps())
    return false;
  std::uint8_t head[kTgaHeaderSize];
  EncodeTgaHeader(last, pipeline.Columns(), pipeline.Rows(), head);
  if (!sink.Write(head, sizeof head))
    return false;

  // With descriptor 0 the rows go bottom up: of 4 rows, file row 0 is pipeline row 3.
  const bool topFirst = last.imageDescriptor != 0;
  const int rows = pipeline.Rows();
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(pipeline.Columns());
  const OrderedBands bands{rows, rowBytes, threads};
  return bands.Run(
      [&](int first, int count, std::uint8_t *out) {
        // Each call has its own scratch, since threads must not share one.
        AnaglyphPipeline::Scratch scratch(pipeline);
        for (int j = first; j < first + count; ++j, out += rowBytes)
          pipeline.Row(topFirst ? j : rows - 1 - j, scratch, out);
      },
      [&](const std::uint8_t *bytes, std::size_t size) {
        return sink.Write(bytes, size);
      });
}
