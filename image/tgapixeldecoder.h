#ifndef IMAGE_TGAPIXELDECODER_H
#define IMAGE_TGAPIXELDECODER_H

#include "image/tgaheader.h"
#include "v/vmemorydc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteSource;

// Turns the pixel data of an accepted 24-bit TGA file into canvas rows, one
// stored row at a time (TgaCanvasRow says where each goes).
//
// A file that ends early still yields every pixel: each colour component it
// no longer supplies repeats that component of the pixel before (black before
// the first pixel).
class TgaPixelDecoder {
public:
  // `in` stands just after the 18 header bytes and outlives the decoder. Once
  // it has ended it is not read again.
  TgaPixelDecoder(ByteSource &in, const TgaHeader &header);
  // `data` holds the `size` bytes that follow the header.
  TgaPixelDecoder(const std::uint8_t *data, std::size_t size,
                  const TgaHeader &header);
  TgaPixelDecoder(const TgaPixelDecoder &) = delete;
  TgaPixelDecoder &operator=(const TgaPixelDecoder &) = delete;

  // Fills header.width pixels with the next stored row.
  void DecodeRow(vPixel *row);
  // For a decoder that starts partway through the pixels: the pixel before
  // the first one it reads, whose components a cut file repeats.
  void SetPrevious(vPixel pixel) { previous = pixel; }
  // The pixel decoded last (black before the first).
  vPixel Previous() const { return previous; }
  // For a reader that decodes the pixels itself: copies up to `size` of the
  // bytes after the ones decoded so far and gives how many; fewer only once
  // the file has ended.
  std::size_t TakeBytes(std::uint8_t *out, std::size_t size);
  // True once a row needed pixels the file no longer had.
  bool CutShort() const { return cutShort; }

private:
  bool Refill();
  void Skip(std::size_t count);

  ByteSource *source = nullptr;
  std::vector<std::uint8_t> buffer;
  const std::uint8_t *next = nullptr;
  const std::uint8_t *end = nullptr;
  int width;
  vPixel previous = vPackPixel(0, 0, 0);
  bool cutShort = false;
};

#endif
