/*
 * Adds up the memory for decoding a picture from its header description alone.
 */
#include "batch/formats/decodememory.h"

#include "batch/formats/picturedescription.h"

std::uint64_t DecodeBytes(const DescribedPicture &picture) {
  if (!picture.Known())
    return 0;
  const std::uint64_t pixels = picture.PixelBytes();
  return pixels + picture.workBytes + (picture.Turned() ? pixels : 0);
}

std::uint64_t JpsDecodeBytes(const DescribedPicture &whole) {
  if (!whole.Known())
    return 0;
  // The whole picture's pixels count twice: 100 pixel bytes and 10 work bytes give 210.
  return 2 * whole.PixelBytes() + whole.workBytes;
}

std::uint64_t JpsKeptBytes(const DescribedPicture &whole) {
  // Integer halving rounds down: 5 bytes give 5 + 2 = 7.
  return whole.PixelBytes() + whole.PixelBytes() / 2;
}

std::uint64_t DecodeMemoryNeeds(const std::uint8_t *data, std::size_t size) {
  const PictureDescription description = DescribePicture(data, size);
  // Checked first, since an empty list has no pictures[0].
  if (description.pictures.empty())
    return 0;
  return DecodeBytes(description.pictures[0]);
}
