#ifndef BATCH_JPEGROWSWRITER_H
#define BATCH_JPEGROWSWRITER_H

#include "batch/formats/chromasubsampling.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/encodestatus.h"
#include "batch/formats/jpegmetadata.h"

#include <cstdint>
#include <vector>

class ByteSink;
struct PictureRows;

// Writes the picture as a JPEG file made band by band, top first: each
// band's rows are made on worker threads, a few bands ahead, and as each
// band is encoded on this thread, the picture is told which rows it may let
// go. No picture-sized store is held, and the file is the one EncodeJpeg
// writes of the whole picture, byte for byte, with `metadata` after its JFIF
// segment.
EncodeStatus EncodeJpegRows(const PictureRows &picture, ByteSink &sink,
                            int quality, ChromaSubsampling subsampling,
                            const EmbeddedMetadata &metadata = {});
// The same with `segments` after its JFIF segment.
EncodeStatus EncodeJpegRows(const PictureRows &picture, ByteSink &sink,
                            int quality, ChromaSubsampling subsampling,
                            const std::vector<JpegMarkerSegment> &segments);

// What EncodeJpegRows holds for a picture `columns` wide.
std::uint64_t JpegRowsBytes(std::int64_t columns);

#endif
