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

// The two eyes' pictures of an MPO file, read from the MP Index IFD in the
// first picture's APP2 segment (CIPA DC-007): the first picture is the left
// eye, and the right eye is the next one that is not a large thumbnail of it
// (MP type 0x010001 or 0x010002), such as a disparity picture (0x020002) or
// one of undefined type. Byte order II or MM, offsets counted from the MP
// header, each eye checked to lie inside the file's `fileSize` bytes and to
// start with a JPEG start-of-image marker. The pictures are never found by
// scanning for markers. kOnePicture when the index names no picture but the
// first and its thumbnails; kCorrupt with the reason when the index cannot
// be trusted.
//
// `mpf` is the APP2 payload, which starts "MPF\0" and lies inside the file at
// `file`.
DecodeStatus ReadMpoIndex(const std::uint8_t *file, std::size_t fileSize,
                          const JpegSegment &mpf, MpoPicture &left,
                          MpoPicture &right);

#endif
