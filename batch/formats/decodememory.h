#ifndef BATCH_FORMATS_DECODEMEMORY_H
#define BATCH_FORMATS_DECODEMEMORY_H

#include <cstddef>
#include <cstdint>

// The most memory that decoding the picture file in `data` takes, from its
// header alone: the decoded pixels, what the decoder holds besides them, and
// a second store when a JPEG's EXIF orientation turns it. 0 when the header
// cannot be read (the decoder then refuses the file itself).
//
// Two pictures decoded at once each check the free memory before either has
// used any, so together they could take more than there is; checking the sum
// of both needs first prevents that.
std::uint64_t DecodeMemoryNeeds(const std::uint8_t *data, std::size_t size);

#endif
