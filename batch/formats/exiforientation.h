#ifndef BATCH_FORMATS_EXIFORIENTATION_H
#define BATCH_FORMATS_EXIFORIENTATION_H

#include "batch/formats/jpegheader.h"

// The EXIF orientation (tag 0x0112 of IFD0) in an APP1 payload that starts
// "Exif\0\0": 1 to 8, stored as a SHORT as the standard says or as another
// 16- or 32-bit integer, as Pillow reads it; 1 (upright) when the segment is
// missing or holds no valid value.
int ReadExifOrientation(const JpegSegment &exif);

#endif
