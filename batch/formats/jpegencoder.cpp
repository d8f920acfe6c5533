#include "batch/formats/jpegencoder.h"

#include <turbojpeg.h>

namespace {

class Compressor {
public:
  Compressor() : handle(tjInitCompress()) {}
  ~Compressor() {
    if (handle)
      tjDestroy(handle);
    tjFree(jpeg);
  }
  Compressor(const Compressor &) = delete;
  Compressor &operator=(const Compressor &) = delete;

  tjhandle handle;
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

} // namespace

EncodeStatus EncodeJpeg(const PictureView &picture, ByteSink &sink, int quality,
                        ChromaSubsampling subsampling) {
  if (quality < 1 || quality > 100)
    return EncoderFailed("JPEG quality must be 1 to 100");
  Compressor compressor;
  if (!compressor.handle)
    return EncoderFailed(tjGetErrorStr2(nullptr));
  const int format = picture.bytesPerPixel == 4 ? TJPF_BGRX : TJPF_BGR;
  if (tjCompress2(compressor.handle, picture.pixels, picture.width,
                  static_cast<int>(picture.pitch), picture.height, format,
                  &compressor.jpeg, &compressor.size,
                  TurboSubsampling(subsampling), quality, 0) != 0)
    return EncoderFailed(tjGetErrorStr2(compressor.handle));
  if (!sink.Write(compressor.jpeg, compressor.size))
    return SinkFailed();
  return {};
}

std::uint64_t JpegEncoderBytes(int width, int height) {
  return tjBufSize(width, height, TJSAMP_420);
}
