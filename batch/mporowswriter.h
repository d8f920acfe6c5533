#ifndef BATCH_MPOROWSWRITER_H
#define BATCH_MPOROWSWRITER_H

#include "batch/formats/chromasubsampling.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/encodestatus.h"

#include <cstdint>

class ByteSink;
struct PictureRows;

// Writes the two eyes as a stereo MPO file: `eyes` holds the left eye above
// the right, each half encoded as its rows are made into a JPEG picture of
// its own (as EncodeJpegRows does), the left first, each with `metadata` and
// its MPF segment after the EXIF block. The first picture's MP index is
// written with its sizes left out and filled in once both pictures are
// written: in place where the sink can rewrite its bytes, else the file is
// made in memory and then handed on.
EncodeStatus EncodeMpoRows(const PictureRows &eyes, ByteSink &sink, int quality,
                           ChromaSubsampling subsampling,
                           const EmbeddedMetadata &metadata = {});

// What EncodeMpoRows holds for eyes `columns` wide, written to a sink that
// can rewrite its bytes.
std::uint64_t MpoRowsBytes(std::int64_t columns);

#endif
