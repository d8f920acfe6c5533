/*
 * Keeps the canvas' pixels in one block that is allocated on first need by Clear, DrawPoint or the
 * writable Row, all through MakeStore. storeBytes stays at the size first allocated while width
 * and height may shrink and grow within it through Reshape. Rows follow each other without
 * padding, so row y starts at y * width.
 */
#include "v/vmemorydc.h"

#include "platform/pixelmemory.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr vPixel kWhite = vPackPixel(255, 255, 255);

} // namespace

vMemoryDC::vMemoryDC(int width, int height)
    : width(std::max(width, 0)), height(std::max(height, 0)) {}

vMemoryDC::~vMemoryDC() { ReleasePixelMemory(store, storeBytes); }

std::size_t vMemoryDC::PixelBytes() const {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         sizeof(vPixel);
}

bool vMemoryDC::MakeStore() {
  if (store)
    return true;
  // The product is taken in 64 bits, where two ints cannot overflow it, and is checked before it
  // is narrowed to size_t.
  const std::uint64_t count =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (count == 0 || count > SIZE_MAX / sizeof(vPixel))
    return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(vPixel);
  store = static_cast<vPixel *>(AllocatePixelMemory(bytes));
  if (store)
    storeBytes = bytes;
  return store != nullptr;
}

bool vMemoryDC::Reshape(int newWidth, int newHeight) {
  if (!store || newWidth <= 0 || newHeight <= 0)
    return false;
  const std::uint64_t wanted = static_cast<std::uint64_t>(newWidth) *
                               static_cast<std::uint64_t>(newHeight) *
                               sizeof(vPixel);
  // The limit is the first allocation, not the present size: a 100 x 100 store of 40000 bytes can
  // go down to 50 x 50 and back up. The size members change only after the resize has succeeded,
  // so a failure leaves the canvas as it was.
  if (wanted > storeBytes ||
      !ResizePixelMemory(store, PixelBytes(), static_cast<std::size_t>(wanted)))
    return false;
  width = newWidth;
  height = newHeight;
  return true;
}

void vMemoryDC::Clear() {
  if (!MakeStore())
    return;
  std::fill_n(store, static_cast<std::size_t>(width) * height, kWhite);
}

void vMemoryDC::DrawPoint(int x, int y) {
  // The bounds are tested first, so a point outside the canvas does not cause an allocation.
  if (x < 0 || y < 0 || x >= width || y >= height || !MakeStore())
    return;
  const vColor c = pen.GetColor();
  store[static_cast<std::size_t>(y) * width + x] =
      vPackPixel(c.r(), c.g(), c.b());
}

vPixel *vMemoryDC::Row(int y) {
  if (y < 0 || y >= height || !MakeStore())
    return nullptr;
  return store + static_cast<std::size_t>(y) * width;
}

// Unlike the writable Row, this one does not make the store; until something else has, it returns
// null.
const vPixel *vMemoryDC::Row(int y) const {
  if (y < 0 || y >= height || !store)
    return nullptr;
  return store + static_cast<std::size_t>(y) * width;
}
