#include "v/vmemorydc.h"

#include <algorithm>
#include <cstdint>

vMemoryDC::vMemoryDC(int width, int height)
    : width(std::max(width, 0)), height(std::max(height, 0)) {}

vMemoryDC::~vMemoryDC() = default;

bool vMemoryDC::MakeStore() {
  if (store)
    return true;
  const std::uint64_t count =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (count == 0 || count > SIZE_MAX / sizeof(vPixel))
    return false;
  // calloc hands out large blocks as untouched zero pages, so a picture that
  // is about to be drawn over whole does not pay for a fill first.
  store.reset(static_cast<vPixel *>(
      std::calloc(static_cast<std::size_t>(count), sizeof(vPixel))));
  return store != nullptr;
}

void vMemoryDC::Clear() {
  if (!MakeStore())
    return;
  std::fill_n(store.get(), static_cast<std::size_t>(width) * height,
              vPackPixel(255, 255, 255));
}

void vMemoryDC::DrawPoint(int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height || !MakeStore())
    return;
  const vColor c = pen.GetColor();
  store[static_cast<std::size_t>(y) * width + x] =
      vPackPixel(c.r(), c.g(), c.b());
}

vPixel *vMemoryDC::Row(int y) {
  if (y < 0 || y >= height || !MakeStore())
    return nullptr;
  return store.get() + static_cast<std::size_t>(y) * width;
}

const vPixel *vMemoryDC::Row(int y) const {
  if (y < 0 || y >= height || !store)
    return nullptr;
  return store.get() + static_cast<std::size_t>(y) * width;
}
