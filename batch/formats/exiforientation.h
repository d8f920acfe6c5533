#ifndef BATCH_FORMATS_EXIFORIENTATION_H
#define BATCH_FORMATS_EXIFORIENTATION_H

#include "batch/formats/jpegheader.h"

// The EXIF orientation (tag 0x0112 of IFD0) in an APP1 payload that starts
// "Exif\0\0": 1 to 8, and 1 (upright) when the segment is missing or holds no
// valid value.
int ReadExifOrientation(const JpegSegment &exif);

#endif
