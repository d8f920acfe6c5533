#ifndef BATCH_FORMATS_MPOINDEX_H
#define BATCH_FORMATS_MPOINDEX_H

#include "batch/formats/decodestatus.h"
#include "batch/formats/jpegheader.h"

#include <cstddef>
#include <cstdint>

// Where one picture of a Multi-Picture Format file lies in the file.
struct MpoPicture {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The first two pictures of an MPO file (the left eye, then the right), read
// from the MP Index IFD in the first picture's APP2 segment (CIPA DC-007):
// byte order II or MM, offsets counted from the MP header, each picture
// checked to lie inside the file's `fileSize` bytes and to start with a JPEG
// start-of-image marker. The pictures are never found by scanning for
// markers. kOnePicture when the index names fewer than two pictures or the
// second is a thumbnail of the first; kCorrupt with the reason when the index
// cannot be trusted.
//
// `mpf` is the APP2 payload, which starts "MPF\0" and lies inside the file at
// `file`.
DecodeStatus ReadMpoIndex(const std::uint8_t *file, std::size_t fileSize,
                          const JpegSegment &mpf, MpoPicture &left,
                          MpoPicture &right);

#endif
