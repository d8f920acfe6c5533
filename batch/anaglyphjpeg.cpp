#include "batch/anaglyphjpeg.h"

#include "batch/formats/jpegrowencoder.h"

#include <algorithm>
#include <vector>

namespace {

// Two of the encoder's blocks of rows at most: small enough to stay in the
// caches, and a whole number of them, so that the encoder takes each band
// as it is without copying it.
constexpr int kBandRows = 16;

} // namespace

EncodeStatus EncodeAnaglyphJpeg(const AnaglyphPipeline &pipeline,
                                ByteSink &sink, int quality,
                                ChromaSubsampling subsampling) {
  const int rows = pipeline.Rows();
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(pipeline.Columns());
  JpegRowEncoder encoder;
  if (EncodeStatus failed =
          encoder.Start(pipeline.Columns(), rows, sink, quality, subsampling);
      !failed.ok)
    return failed;
  std::vector<std::uint8_t> band(kBandRows * rowBytes);
  AnaglyphPipeline::Scratch scratch(pipeline);
  pipeline.RowsDone(0);
  for (int first = 0; first < rows; first += kBandRows) {
    const int count = std::min(kBandRows, rows - first);
    for (int i = 0; i < count; ++i)
      pipeline.Row(first + i, scratch, band.data() + i * rowBytes);
    pipeline.RowsDone(first + count);
    if (EncodeStatus failed = encoder.Write(band.data(), rowBytes, count);
        !failed.ok)
      return failed;
  }
  return encoder.Finish();
}

std::uint64_t AnaglyphJpegBytes(std::int64_t columns) {
  // The band, and the scratch rows of both eyes and of the pixels made.
  const std::uint64_t rowBytes = 3 * std::uint64_t(columns);
  return kBandRows * rowBytes + 2 * rowBytes + 3 * 4 * std::uint64_t(columns) +
         JpegRowEncoderBytes(static_cast<int>(columns));
}
