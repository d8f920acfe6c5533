#ifndef BATCH_TGAROWS_H
#define BATCH_TGAROWS_H

#include "batch/formats/encodestatus.h"
#include "batch/picturerows.h"

class ByteSink;

// Writes the picture as an uncompressed TGA file with the fields of its TGA
// header and its size, the rows in the order the header's descriptor byte
// gives, made in bands on `threads` threads (0: one per core) as they are
// written.
EncodeStatus WriteTgaRows(const PictureRows &picture, ByteSink &sink,
                          int threads);

#endif
