#include "batch/formats/decodedpicture.h"

#include "platform/pixelmemory.h"

#include <new>

bool PictureSizeFits(std::int64_t width, std::int64_t height,
                     std::uint64_t extraBytes, std::uint64_t availableBytes) {
  if (width < 1 || height < 1 || width > kMaxPictureSide ||
      height > kMaxPictureSide)
    return false;
  const std::uint64_t pixelBytes = 3 * static_cast<std::uint64_t>(width) *
                                   static_cast<std::uint64_t>(height);
  return extraBytes <= availableBytes &&
         pixelBytes <= availableBytes - extraBytes;
}

DecodeStatus AllocatePicture(std::int64_t width, std::int64_t height,
                             DecodedPicture &picture,
                             std::uint64_t extraBytes) {
  if (!PictureSizeFits(width, height, 0, UINT64_MAX))
    return {Outcome::kSizeNotSupported,
            "picture size not supported (each side 1 to 32767 pixels)"};
  const DecodeStatus shortage{Outcome::kSizeNotSupported,
                              "not enough memory for a " +
                                  std::to_string(width) + " x " +
                                  std::to_string(height) + " picture now"};
  if (!PictureSizeFits(width, height, extraBytes, AvailablePixelMemory()))
    return shortage;
  try {
    picture.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(
        3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc &) {
    return shortage;
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return {};
}
