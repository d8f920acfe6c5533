#ifndef BATCH_ANAGLYPHJPEG_H
#define BATCH_ANAGLYPHJPEG_H

#include "batch/anaglyphpipeline.h"
#include "batch/formats/chromasubsampling.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/encodestatus.h"

#include <cstdint>

class ByteSink;

// Writes the anaglyph as a JPEG file made band by band, top first: each
// band's rows are made from the eyes on worker threads, a few bands ahead,
// and as each band is encoded on this thread, the eyes are told which rows
// they may let go. No picture-sized store is held, and the file
// is the one EncodeJpeg writes of the whole picture, byte for byte, with
// `metadata` after its JFIF segment.
EncodeStatus EncodeAnaglyphJpeg(const AnaglyphPipeline &pipeline,
                                ByteSink &sink, int quality,
                                ChromaSubsampling subsampling,
                                const EmbeddedMetadata &metadata = {});

// What EncodeAnaglyphJpeg holds for a picture `columns` wide.
std::uint64_t AnaglyphJpegBytes(std::int64_t columns);

#endif
