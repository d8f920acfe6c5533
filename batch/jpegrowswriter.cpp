#include "batch/jpegrowswriter.h"

#include "batch/formats/jpegrowencoder.h"
#include "batch/orderedbands.h"
#include "batch/picturerows.h"

namespace {

// Two of the encoder's blocks of rows at most: small enough to stay in the
// caches, and a whole number of them, so that the encoder takes each band
// as it is without copying it.
constexpr int kBandRows = 16;
// Making rows costs a fraction of encoding them.
constexpr int kMakers = 2;

} // namespace

EncodeStatus EncodeJpegRows(const PictureRows &picture, ByteSink &sink,
                            int quality, ChromaSubsampling subsampling,
                            const EmbeddedMetadata &metadata) {
  return EncodeJpegRows(picture, sink, quality, subsampling,
                        JpegMetadataSegments(metadata));
}

EncodeStatus EncodeJpegRows(const PictureRows &picture, ByteSink &sink,
                            int quality, ChromaSubsampling subsampling,
                            const std::vector<JpegMarkerSegment> &segments) {
  const int rows = picture.rows;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(picture.columns);
  JpegRowEncoder encoder;
  EncodeStatus status =
      encoder.Start(picture.columns, rows, sink, quality, subsampling);
  if (!status.ok)
    return status;
  for (const JpegMarkerSegment &segment : segments)
    if (status = encoder.AddSegment(segment.marker, segment.payload.data(),
                                    segment.payload.size());
        !status.ok)
      return status;
  // The bands are made on worker threads while this one encodes the band
  // before: the encoder is the slowest step.
  const OrderedBands bands{rows, rowBytes, kMakers, kBandRows * rowBytes};
  const auto handOn = [&picture](int done) {
    if (picture.handedOn)
      picture.handedOn(done);
  };
  handOn(0);
  int handedOn = 0;
  bands.Run(picture.make, [&](const std::uint8_t *bytes, std::size_t size) {
    const int count = static_cast<int>(size / rowBytes);
    handedOn += count;
    handOn(handedOn);
    status = encoder.Write(bytes, rowBytes, count);
    return status.ok;
  });
  if (!status.ok)
    return status;
  return encoder.Finish();
}

std::uint64_t JpegRowsBytes(std::int64_t columns) {
  // The bands in flight, and each maker's scratch rows of both eyes and of
  // the pixels made.
  const std::uint64_t rowBytes = 3 * std::uint64_t(columns);
  return (kMakers + 1) * kBandRows * rowBytes +
         kMakers * (2 * rowBytes + 3 * 4 * std::uint64_t(columns)) +
         JpegRowEncoderBytes(static_cast<int>(columns));
}
