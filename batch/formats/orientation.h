#ifndef BATCH_FORMATS_ORIENTATION_H
#define BATCH_FORMATS_ORIENTATION_H

#include "batch/formats/decodedpicture.h"

// Turns a picture stored with EXIF orientation `orientation` (1 to 8) upright:
// 2 mirrors it left to right, 3 turns it by 180 degrees, 4 mirrors it top to
// bottom, 5 transposes it, 6 turns it 90 degrees clockwise, 7 mirrors it along
// the other diagonal, 8 turns it 90 degrees counter-clockwise. 1 and values
// out of range leave it as it is. The turned picture takes a new store;
// kSizeNotSupported with the memory message, and the picture unchanged, when
// the memory cannot hold it.
DecodeStatus ApplyOrientation(int orientation, DecodedPicture &picture);

#endif
