#ifndef BATCH_FORMATS_JPEGENCODER_H
#define BATCH_FORMATS_JPEGENCODER_H

#include "batch/formats/encodestatus.h"
#include "batch/pictureview.h"
#include "platform/bytesink.h"

#include <cstdint>

constexpr int kDefaultJpegQuality = 92;

// Writes `picture` to `sink` as a baseline JFIF JPEG with libjpeg-turbo at
// `quality` (1 to 100), colour subsampled 4:2:0 as cameras and most tools
// write photographs. No EXIF block: the pixels are already upright.
EncodeStatus EncodeJpeg(const PictureView &picture, ByteSink &sink,
                        int quality = kDefaultJpegQuality);

// The most memory that EncodeJpeg takes besides a width x height picture:
// the whole compressed file, at the largest it can be.
std::uint64_t JpegEncoderBytes(int width, int height);

#endif
