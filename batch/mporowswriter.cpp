/*
 * Writes two JPEG pictures one after the other into one stream and links them with an MP index.
 * The index stands in the first picture but needs the sizes of both, so it goes out first as a
 * placeholder and is overwritten at the end. A counter around the sink supplies the sizes. A sink
 * that cannot be rewritten gets the finished file from memory instead.
 */
#include "batch/mporowswriter.h"

#include "batch/formats/jpegmetadata.h"
#include "batch/formats/mpfsegment.h"
#include "batch/jpegrowswriter.h"
#include "batch/picturerows.h"
#include "platform/memorybytesink.h"

#include <limits>

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
// The start-of-image marker and the JFIF segment libjpeg writes first.
constexpr std::uint64_t kJfifEnd = 2 + 18;

// Counts what it hands on.
class CountingSink : public ByteSink {
public:
  explicit CountingSink(ByteSink &to) : to(to) {}
  bool Write(const void *data, std::size_t size) override {
    count += size;
    return to.Write(data, size);
  }

  // Read after each picture: the first reading is the first picture's size, and the growth since
  // then is the second's.
  std::uint64_t count = 0;

private:
  ByteSink &to;
};

// The metadata's segments with the MPF one after the EXIF block; `at` is
// where its payload starts, counted from the picture's first byte.
std::vector<JpegMarkerSegment> WithMpf(const EmbeddedMetadata &metadata,
                                       std::vector<std::uint8_t> mpf,
                                       std::uint64_t &at) {
  std::vector<JpegMarkerSegment> segments = JpegMetadataSegments(metadata);
  // Relies on the EXIF block, when there is one, being the first of the metadata's segments.
  const bool exif = !segments.empty() && segments[0].marker == kApp1;
  // A segment has 4 bytes, marker and length, before its payload. Without EXIF the MPF payload
  // starts at 20 + 4 = 24; with an EXIF payload of 100 bytes, at 20 + 104 + 4 = 128.
  at = kJfifEnd + (exif ? 4 + segments[0].payload.size() : 0) + 4;
  segments.insert(segments.begin() + (exif ? 1 : 0),
                  JpegMarkerSegment{kApp2, std::move(mpf)});
  return segments;
}

// Makes the file in memory, so nothing reaches `sink` if encoding fails. The memory sink has to be
// rewritable, or this and EncodeMpoRows would call each other without end.
EncodeStatus Held(const PictureRows &eyes, ByteSink &sink, int quality,
                  ChromaSubsampling subsampling,
                  const EmbeddedMetadata &metadata) {
  MemoryByteSink held;
  const EncodeStatus status =
      EncodeMpoRows(eyes, held, quality, subsampling, metadata);
  if (!status.ok)
    return status;
  return sink.Write(held.bytes.data(), held.bytes.size()) ? status
                                                          : SinkFailed();
}

} // namespace

EncodeStatus EncodeMpoRows(const PictureRows &eyes, ByteSink &sink, int quality,
                           ChromaSubsampling subsampling,
                           const EmbeddedMetadata &metadata) {
  if (!sink.Rewritable())
    return Held(eyes, sink, quality, subsampling, metadata);
  const int height = eyes.rows / 2;
  const PictureRows left{eyes.columns, height, eyes.make, eyes.handedOn,
                         eyes.tgaHeader};
  // The encoder counts the right eye's rows from 0, so they are moved down by one eye: with 600
  // rows an eye, its row 10 is row 610 of `eyes`. The wrapper for handedOn is always set, hence
  // the test inside it for an empty one.
  const PictureRows right{
      eyes.columns, height,
      [&eyes, height](int first, int count, std::uint8_t *out) {
        eyes.make(height + first, count, out);
      },
      [&eyes, height](int done) {
        if (eyes.handedOn)
          eyes.handedOn(height + done);
      },
      eyes.tgaHeader};
  std::uint64_t indexAt = 0;
  std::uint64_t unused = 0;
  CountingSink counted(sink);
  // The placeholder must be as long as the final index, which is written over it without moving
  // any byte.
  EncodeStatus status =
      EncodeJpegRows(left, counted, quality, subsampling,
                     WithMpf(metadata, MpfIndexPayload(), indexAt));
  if (!status.ok)
    return status;
  const std::uint64_t firstSize = counted.count;
  status = EncodeJpegRows(right, counted, quality, subsampling,
                          WithMpf(metadata, MpfAttributePayload(), unused));
  if (!status.ok)
    return status;
  const std::uint64_t secondSize = counted.count - firstSize;
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
  // The index stores sizes in 32 bits; this check makes the casts below lossless.
  if (firstSize > kMost || secondSize > kMost)
    return EncoderFailed("an MPO file's pictures are at most 4 GiB each");
  // The second picture's offset counts from the MPF header, not from the start of the file: with a
  // first picture of 1000000 bytes and the payload at 128, it is 999872 less kMpfHeaderOffset.
  const std::vector<std::uint8_t> index = MpfIndexPayload(
      static_cast<std::uint32_t>(firstSize),
      static_cast<std::uint32_t>(secondSize),
      static_cast<std::uint32_t>(firstSize - indexAt - kMpfHeaderOffset));
  return sink.Rewrite(indexAt, index.data(), index.size()) ? status
                                                           : SinkFailed();
}

// One encoder's worth is enough, as the eyes are encoded one after the other.
std::uint64_t MpoRowsBytes(std::int64_t columns) {
  return JpegRowsBytes(columns);
}
