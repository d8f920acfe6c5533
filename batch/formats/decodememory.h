#ifndef BATCH_FORMATS_DECODEMEMORY_H
#define BATCH_FORMATS_DECODEMEMORY_H

#include <cstddef>
#include <cstdint>

struct DescribedPicture;

// The most memory that decoding `picture` takes, from its header alone: the
// decoded pixels, what the decoder holds besides them, and a second store
// when its EXIF orientation turns it. 0 when its size is not known (the
// decoder then refuses it itself).
std::uint64_t DecodeBytes(const DescribedPicture &picture);

// A side-by-side JPS is decoded whole and cut into its halves, which are
// turned upright: at most two of its pictures and the decoder's own memory
// while it is decoded, one and a half afterwards.
std::uint64_t JpsDecodeBytes(const DescribedPicture &whole);
std::uint64_t JpsKeptBytes(const DescribedPicture &whole);

// What decoding the picture file in `data` as one picture (an MPO's first)
// takes, as DecodeBytes gives it.
//
// Two pictures decoded at once each check the free memory before either has
// used any, so together they could take more than there is; checking the sum
// of both needs first prevents that.
std::uint64_t DecodeMemoryNeeds(const std::uint8_t *data, std::size_t size);

#endif
