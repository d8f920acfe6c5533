#ifndef BATCH_FORMATS_PNGENCODER_H
#define BATCH_FORMATS_PNGENCODER_H

#include "batch/formats/encodestatus.h"
#include "batch/pictureview.h"
#include "platform/bytesink.h"

// Writes `picture` to `sink` as an 8-bit RGB PNG with libspng, row by row, so
// that only one row is held in the PNG's order besides the compressor's
// window.
EncodeStatus EncodePng(const PictureView &picture, ByteSink &sink);

#endif
