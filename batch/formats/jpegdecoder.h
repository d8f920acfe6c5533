#ifndef BATCH_FORMATS_JPEGDECODER_H
#define BATCH_FORMATS_JPEGDECODER_H

#include "batch/formats/decodedpicture.h"

#include <cstddef>
#include <cstdint>

// Decodes JPEG pictures (baseline and progressive) with libjpeg-turbo. One
// decoder serves one thread at a time; it may decode any number of pictures.
class JpegDecoder {
public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder &) = delete;
  JpegDecoder &operator=(const JpegDecoder &) = delete;

  // Decodes the JPEG in `data` into `picture`: grey expanded to three equal
  // components, CMYK and YCCK refused, and, when `upright`, the EXIF
  // orientation applied. The size is checked against the free memory (with
  // what the decoder needs besides for a progressive picture) before any
  // pixel memory is taken. Any warning of the decoder counts as a failure:
  // it means damaged or missing data, which the decoder would have filled
  // with grey, so a cut or damaged file is refused with the decoder's reason.
  DecodeStatus Decode(const std::uint8_t *data, std::size_t size,
                      DecodedPicture &picture, bool upright = true);

private:
  void *handle;
};

#endif
