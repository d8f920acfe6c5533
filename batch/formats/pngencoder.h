#ifndef BATCH_FORMATS_PNGENCODER_H
#define BATCH_FORMATS_PNGENCODER_H

#include "batch/formats/encodestatus.h"
#include "batch/pictureview.h"
#include "platform/bytesink.h"

#include <cstdint>

// Writes `picture` to `sink` as an 8-bit RGB PNG with libspng, row by row, so
// that only one row is held in the PNG's order besides the compressor's
// window.
EncodeStatus EncodePng(const PictureView &picture, ByteSink &sink);

// The most memory that EncodePng takes besides a picture `width` pixels
// wide: a few rows in its own and libspng's buffers, and zlib's state.
std::uint64_t PngEncoderBytes(int width);

#endif
