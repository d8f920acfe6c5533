#ifndef BATCH_STRIPEDJPEGWRITER_H
#define BATCH_STRIPEDJPEGWRITER_H

#include "batch/formats/chromasubsampling.h"
#include "batch/formats/encodestatus.h"
#include "batch/formats/jpegmetadata.h"

#include <cstdint>
#include <vector>

class ByteSink;
struct PictureRows;

// Writes the picture as a baseline JPEG file encoded in stripes of rows on
// several threads at once, top first: each stripe's rows are made and
// encoded on a worker thread, apart from the others, and the stripes are
// joined in order, a restart marker between each two rows of MCUs (which
// lets each stripe begin anew). The file decodes to the pixels
// EncodeJpegRows gives at the same settings; it is larger by the markers.
// As each stripe is handed on, the picture is told which rows it may let
// go; only the stripes in flight are held. `segments` follow the JFIF
// segment.
EncodeStatus EncodeJpegStripes(const PictureRows &picture, ByteSink &sink,
                               int quality, ChromaSubsampling subsampling,
                               const std::vector<JpegMarkerSegment> &segments);

// What EncodeJpegStripes holds for a picture `columns` wide.
std::uint64_t JpegStripesBytes(std::int64_t columns);

#endif
