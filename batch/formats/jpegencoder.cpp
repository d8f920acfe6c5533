/*
 * Compresses a picture into a JPEG held whole in memory, then writes it to the sink in three
 * parts: the bytes up to the end of the JFIF segment, the metadata segments, and the rest. The
 * sink gets nothing until compression has succeeded. A Compressor owns both the handle and the
 * compressed bytes, so they are released on each way out.
 */
#include "batch/formats/jpegencoder.h"

#include "batch/formats/jpegmetadata.h"
#include "batch/formats/libjpegmemory.h"

#include <algorithm>
#include <turbojpeg.h>

namespace {

class Compressor {
public:
  Compressor() : handle(tjInitCompress()) {}
  ~Compressor() {
    if (handle)
      tjDestroy(handle);
    // tjCompress2 allocates this buffer, so TurboJPEG's own tjFree has to release it.
    tjFree(jpeg);
  }
  Compressor(const Compressor &) = delete;
  Compressor &operator=(const Compressor &) = delete;

  tjhandle handle;
  // Null with a size of 0 makes tjCompress2 allocate the buffer and grow it as needed.
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
};

int TurboSubsampling(ChromaSubsampling subsampling) {
  switch (subsampling) {
  case ChromaSubsampling::k422:
    return TJSAMP_422;
  case ChromaSubsampling::k420:
    return TJSAMP_420;
  case ChromaSubsampling::k444:
    break;
  }
  return TJSAMP_444;
}

// Where the metadata goes in a file that TurboJPEG wrote: after the
// start-of-image marker and the JFIF segment that follows it.
std::size_t AfterJfif(const unsigned char *jpeg, std::size_t size) {
  constexpr std::size_t kStart = 2;
  if (size < kStart + 4 || jpeg[kStart] != 0xFF || jpeg[kStart + 1] != 0xE0)
    return kStart;
  // The length counts its own two bytes but not the marker's: a length of 16 ends the segment at 2
  // + 2 + 16 = 20. The minimum below keeps the split inside the file.
  const std::size_t length =
      std::size_t{jpeg[kStart + 2]} << 8 | jpeg[kStart + 3];
  return std::min(size, kStart + 2 + length);
}

EncodeStatus CompressorFailure(tjhandle handle) {
  const char *reason = tjGetErrorStr2(handle);
  if (LibjpegOutOfMemory(reason))
    return MemoryShort();
  return EncoderFailed(reason);
}

} // namespace

EncodeStatus EncodeJpeg(const PictureView &picture, ByteSink &sink, int quality,
                        ChromaSubsampling subsampling,
                        const EmbeddedMetadata &metadata) {
  if (quality < 1 || quality > 100)
    return EncoderFailed("JPEG quality must be 1 to 100");
  Compressor compressor;
  // TurboJPEG fails to make a handle only when it has no memory.
  if (!compressor.handle)
    return MemoryShort();
  // The fourth byte of a 4-byte pixel is skipped as padding.
  const int format = picture.bytesPerPixel == 4 ? TJPF_BGRX : TJPF_BGR;
  if (tjCompress2(compressor.handle, picture.pixels, picture.width,
                  static_cast<int>(picture.pitch), picture.height, format,
                  &compressor.jpeg, &compressor.size,
                  TurboSubsampling(subsampling), quality, 0) != 0)
    return CompressorFailure(compressor.handle);
  const std::size_t head = AfterJfif(compressor.jpeg, compressor.size);
  const std::vector<std::uint8_t> segments =
      JpegSegmentBytes(JpegMetadataSegments(metadata));
  // The first write that fails stops the ones after it, so the sink may be left with part of a
  // file.
  if (!sink.Write(compressor.jpeg, head) ||
      (!segments.empty() && !sink.Write(segments.data(), segments.size())) ||
      !sink.Write(compressor.jpeg + head, compressor.size - head))
    return SinkFailed();
  return {};
}

std::uint64_t JpegEncoderBytes(int width, int height) {
  return tjBufSize(width, height, TJSAMP_420);
}
