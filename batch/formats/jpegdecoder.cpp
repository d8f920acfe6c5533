#include "batch/formats/jpegdecoder.h"

#include "batch/formats/exiforientation.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/libjpegmemory.h"
#include "batch/formats/orientation.h"

#include <turbojpeg.h>

namespace {

// TJFLAG_LIMITSCANS refuses a progressive file of more than 500 scans, which
// could otherwise take minutes to decode from a few kilobytes.
constexpr int kDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

DecodeStatus DecoderFailure(tjhandle handle) {
  const char *reason = tjGetErrorStr2(handle);
  if (LibjpegOutOfMemory(reason))
    return MemoryRefused();
  return Corrupt(reason);
}

} // namespace

JpegDecoder::JpegDecoder() : handle(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
  if (handle)
    tjDestroy(handle);
}

DecodeStatus JpegDecoder::Decode(const std::uint8_t *data, std::size_t size,
                                 DecodedPicture &picture, bool upright) {
  // TurboJPEG fails to make a handle only when it has no memory.
  if (!handle)
    return MemoryRefused();
  JpegHeader header;
  ParseJpegHeader(data, size, header);
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling,
                          &colorspace) != 0)
    return DecoderFailure(handle);
  // TurboJPEG takes data that ends before any frame for a stream of tables
  // alone, and gives no size.
  if (width < 1 || height < 1)
    return Corrupt(MissingFrameReason(header));
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
    return Refused(Outcome::kCmyk);

  DecodedPicture decoded;
  if (DecodeStatus refused =
          AllocatePicture(width, height, decoded, JpegDecoderWorkBytes(header));
      !refused.Ok())
    return refused;
  if (tjDecompress2(handle, data, size, decoded.pixels.get(), width,
                    static_cast<int>(decoded.RowBytes()), height, TJPF_BGR,
                    kDecodeFlags) != 0)
    return DecoderFailure(handle);

  if (upright) {
    if (DecodeStatus refused =
            ApplyOrientation(ReadExifOrientation(header.exif), decoded);
        !refused.Ok())
      return refused;
  }
  picture = std::move(decoded);
  return {};
}
