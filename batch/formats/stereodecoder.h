#ifndef BATCH_FORMATS_STEREODECODER_H
#define BATCH_FORMATS_STEREODECODER_H

#include "batch/formats/decodedpicture.h"

#include <cstddef>
#include <cstdint>

// The order of the two halves of a side-by-side JPS picture.
enum class JpsOrder {
  // The JPS convention: the right eye's picture on the left half.
  kCrossEyed,
  // The left eye's picture on the left half.
  kParallel,
};

// Decodes pictures 1 and 2 of an MPO file (the left and the right eye) at
// once, on two threads, each with its own EXIF orientation applied. The
// pictures are found through the MP index; kOnePicture when it has fewer than
// two.
DecodeStatus DecodeMpo(const std::uint8_t *data, std::size_t size,
                       DecodedPicture &left, DecodedPicture &right);

// Decodes a side-by-side JPS picture and splits it into its two halves in
// `order`, as they are stored, then turns each half upright by the file's
// EXIF orientation. A picture of odd stored width loses its last column; one
// of width 1 is refused as kSizeNotSupported.
DecodeStatus DecodeJps(const std::uint8_t *data, std::size_t size,
                       JpsOrder order, DecodedPicture &left,
                       DecodedPicture &right);

#endif
