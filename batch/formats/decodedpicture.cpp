/*
 * Checks a picture's size in two stages before giving it a pixel store. The public allocators
 * first test the sides alone, so that a wrong size and a shortage of memory get different
 * messages. The shared helper then tests the bytes against the memory free at that moment and
 * allocates. Free memory can shrink between the two steps, so a failed allocation is reported as
 * the same shortage.
 */
#include "batch/formats/decodedpicture.h"

#include "platform/pixelmemory.h"

#include <new>

namespace {

bool SizeFits(std::int64_t width, std::int64_t height, std::int64_t maxSide,
              std::uint64_t extraBytes, std::uint64_t availableBytes) {
  // Bounding the sides first keeps the product below from overflowing: at 32767 x 32767 it is
  // 3221028867 bytes, too many for a signed 32-bit int.
  if (width < 1 || height < 1 || width > maxSide || height > maxSide)
    return false;
  const std::uint64_t pixelBytes = 3 * static_cast<std::uint64_t>(width) *
                                   static_cast<std::uint64_t>(height);
  // The first test keeps the unsigned subtraction from wrapping round. With 100 bytes available
  // and 40 extra, a 4 x 5 picture needs exactly the 60 left and fits.
  return extraBytes <= availableBytes &&
         pixelBytes <= availableBytes - extraBytes;
}

// The store is taken once the sides are known to be at most `maxSide`.
DecodeStatus Allocate(std::int64_t width, std::int64_t height,
                      std::int64_t maxSide, std::uint64_t extraBytes,
                      DecodedPicture &picture) {
  const DecodeStatus shortage{Outcome::kSizeNotSupported,
                              "not enough memory for a " +
                                  std::to_string(width) + " x " +
                                  std::to_string(height) + " picture now"};
  if (!SizeFits(width, height, maxSide, extraBytes, AvailablePixelMemory()))
    return shortage;
  try {
    picture.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(
        3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc &) {
    return shortage;
  }
  // Set only once the store is held, so a failure leaves the picture as it was.
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return {};
}

} // namespace

bool PictureSizeFits(std::int64_t width, std::int64_t height,
                     std::uint64_t extraBytes, std::uint64_t availableBytes) {
  return SizeFits(width, height, kMaxPictureSide, extraBytes, availableBytes);
}

DecodeStatus AllocatePicture(std::int64_t width, std::int64_t height,
                             DecodedPicture &picture,
                             std::uint64_t extraBytes) {
  // With no extra bytes and UINT64_MAX available, only the sides can fail here.
  if (!PictureSizeFits(width, height, 0, UINT64_MAX))
    return {Outcome::kSizeNotSupported,
            "picture size not supported (each side 1 to 32767 pixels)"};
  return Allocate(width, height, kMaxPictureSide, extraBytes, picture);
}

DecodeStatus AllocatePictureUpTo(std::int64_t width, std::int64_t height,
                                 std::int64_t maxSide,
                                 DecodedPicture &picture) {
  if (!SizeFits(width, height, maxSide, 0, UINT64_MAX))
    return {Outcome::kSizeNotSupported,
            "picture size not supported (each side 1 to " +
                std::to_string(maxSide) + " pixels)"};
  return Allocate(width, height, maxSide, 0, picture);
}
