#ifndef BATCH_ANAGLYPHTGA_H
#define BATCH_ANAGLYPHTGA_H

#include "batch/anaglyphpipeline.h"
#include "image/tgaheader.h"

class ByteSink;

// Writes the pipeline's anaglyph as the TGA file "Save 3d " writes: the
// header of `last` (the picture loaded last) with the overlap's size, the
// rows in the order its descriptor byte gives. False when the sink refuses
// the bytes; nothing is written when nothing overlaps.
bool WriteAnaglyphTga(const AnaglyphPipeline &pipeline, const TgaHeader &last,
                      ByteSink &sink, int threads = 0);

#endif
