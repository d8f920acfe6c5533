#ifndef V_VMEMORYDC_H
#define V_VMEMORYDC_H

#include "v/vpen.h"

#include <cstddef>
#include <cstdint>

// One pixel of a canvas' store: blue in bits 0-7, green in 8-15, red in
// 16-23, bits 24-31 always set. In memory that is blue, green, red, 255: the
// byte order of TGA pixels, and the screen's own format, so both copies are
// plain.
using vPixel = std::uint32_t;

constexpr vPixel vPackPixel(unsigned red, unsigned green, unsigned blue) {
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}
constexpr unsigned vPixelRed(vPixel p) { return (p >> 16) & 0xFFu; }
constexpr unsigned vPixelGreen(vPixel p) { return (p >> 8) & 0xFFu; }
constexpr unsigned vPixelBlue(vPixel p) { return p & 0xFFu; }

// An off-screen drawing canvas. It needs no display: its pixel store is plain
// memory, made on first use at exactly width x height pixels. When the store
// cannot be made, drawing has no effect and HasStore() is false.
class vMemoryDC {
public:
  vMemoryDC(int width, int height);
  virtual ~vMemoryDC();
  vMemoryDC(const vMemoryDC &) = delete;
  vMemoryDC &operator=(const vMemoryDC &) = delete;

  int Width() const { return width; }
  int Height() const { return height; }

  void Clear();
  void SetPen(const vPen &newPen) { pen = newPen; }
  void DrawPoint(int x, int y);

  // Makes the pixel store if it does not exist yet; false when it cannot be
  // made (a size the memory cannot hold).
  bool MakeStore();
  bool HasStore() const { return store != nullptr; }
  // The bytes of the pixels of the canvas' size; its store may be larger.
  std::size_t PixelBytes() const;

  // Gives the canvas a new size whose pixels fit in the store it has, for a
  // picture that is about to be drawn over all of it: the store is used
  // again, its pixels left as they are, and memory past the new size goes
  // back to the system. False, and nothing changed, without a store, when
  // the pixels do not fit or when the memory for them cannot be had.
  bool Reshape(int newWidth, int newHeight);

  // Bulk access for code that fills or reads whole rows; null without a store
  // or outside the canvas.
  vPixel *Row(int y);
  const vPixel *Row(int y) const;

private:
  int width;
  int height;
  vPen pen;
  vPixel *store = nullptr;
  std::size_t storeBytes = 0;
};

#endif
