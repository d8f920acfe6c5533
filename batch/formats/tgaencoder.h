#ifndef BATCH_FORMATS_TGAENCODER_H
#define BATCH_FORMATS_TGAENCODER_H

#include "batch/formats/encodestatus.h"
#include "batch/pictureview.h"
#include "platform/bytesink.h"

// Writes `picture` to `sink` as an uncompressed 24-bit TGA with the top row
// first (descriptor 0x20), through the project's TGA header encoder.
EncodeStatus EncodeTga(const PictureView &picture, ByteSink &sink);

#endif
