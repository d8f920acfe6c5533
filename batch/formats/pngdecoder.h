#ifndef BATCH_FORMATS_PNGDECODER_H
#define BATCH_FORMATS_PNGDECODER_H

#include "batch/formats/decodedpicture.h"

#include <cstddef>
#include <cstdint>

// Decodes the PNG in `data` into `picture` with libspng: every bit depth and
// colour type, grey and palette expanded to RGB, 16-bit components rounded to
// the nearest 8-bit value (v / 257), and transparency (an alpha channel or a
// tRNS chunk) dropped against black: each component becomes c x a / max,
// rounded. The header's size is checked against the free memory before any
// pixel memory is taken; text, the colour profile, EXIF and the other
// ancillary chunks are not read at all (ReadPictureMetadata reads the
// profile and EXIF). A damaged or cut file is refused with libspng's reason,
// and so is a palette picture with an index past the end of its palette or a
// tRNS chunk longer than it, on which PNG readers do not agree.
DecodeStatus DecodePng(const std::uint8_t *data, std::size_t size,
                       DecodedPicture &picture);

#endif
