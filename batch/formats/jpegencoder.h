#ifndef BATCH_FORMATS_JPEGENCODER_H
#define BATCH_FORMATS_JPEGENCODER_H

#include "batch/formats/chromasubsampling.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/encodestatus.h"
#include "batch/pictureview.h"
#include "platform/bytesink.h"

#include <cstdint>

constexpr int kDefaultJpegQuality = 92;

// Writes `picture` to `sink` as a baseline JFIF JPEG with libjpeg-turbo at
// `quality` (1 to 100), its colour kept as `subsampling` says, with the EXIF
// block and the colour profile of `metadata` after its JFIF segment.
EncodeStatus EncodeJpeg(const PictureView &picture, ByteSink &sink,
                        int quality = kDefaultJpegQuality,
                        ChromaSubsampling subsampling = ChromaSubsampling::k444,
                        const EmbeddedMetadata &metadata = {});

// The most memory that EncodeJpeg takes besides a width x height picture:
// the whole compressed file, at the largest it can be.
std::uint64_t JpegEncoderBytes(int width, int height);

#endif
