#include "v/vmemorydc.h"

#include "platform/pixelmemory.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr vPixel kWhite = vPackPixel(255, 255, 255);

} // namespace

vMemoryDC::vMemoryDC(int width, int height)
    : width(std::max(width, 0)), height(std::max(height, 0)) {}

vMemoryDC::~vMemoryDC() { ReleasePixelMemory(store, StoreBytes()); }

std::size_t vMemoryDC::StoreBytes() const {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         sizeof(vPixel);
}

bool vMemoryDC::MakeStore() {
  if (store)
    return true;
  const std::uint64_t count =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (count == 0 || count > SIZE_MAX / sizeof(vPixel))
    return false;
  store = static_cast<vPixel *>(
      AllocatePixelMemory(static_cast<std::size_t>(count) * sizeof(vPixel)));
  return store != nullptr;
}

void vMemoryDC::Clear() {
  if (!MakeStore())
    return;
  std::fill_n(store, static_cast<std::size_t>(width) * height, kWhite);
}

void vMemoryDC::ClearArea(int x, int y, int areaWidth, int areaHeight) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 =
      std::min<std::int64_t>(std::int64_t{x} + areaWidth, width);
  const std::int64_t y1 =
      std::min<std::int64_t>(std::int64_t{y} + areaHeight, height);
  if (x0 >= x1 || y0 >= y1 || !MakeStore())
    return;
  for (std::int64_t row = y0; row < y1; ++row)
    std::fill(store + row * width + x0, store + row * width + x1, kWhite);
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
  return store + static_cast<std::size_t>(y) * width;
}

const vPixel *vMemoryDC::Row(int y) const {
  if (y < 0 || y >= height || !store)
    return nullptr;
  return store + static_cast<std::size_t>(y) * width;
}
