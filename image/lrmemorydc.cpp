/*
 * Reads single pixels back from a canvas and readies a canvas for the next picture, reusing its
 * memory where it can.
 */
#include "image/lrmemorydc.h"

LRMemoryDC::~LRMemoryDC() = default;

unsigned int LRMemoryDC::ReadPixel(int x, int y) {
  if (x < 0 || x >= Width())
    return 0xFFFFFFFFu;
  const vPixel *row = Row(y);
  if (!row)
    return 0xFFFFFFFFu;
  const vPixel p = row[x];
  return vPixelRed(p) | vPixelGreen(p) << 8 | vPixelBlue(p) << 16;
}

bool ReadyCanvas(std::unique_ptr<LRMemoryDC> &slot, int width, int height,
                 CanvasReuse reuse) {
  if (slot && slot->Reshape(width, height)) {
    slot->SetPen(vPen());
    return true;
  }
  // Reached only when reshaping failed; from here a failed MakeStore leaves the slot empty.
  if (reuse == CanvasReuse::kReleaseFirst)
    slot.reset();
  auto canvas = std::make_unique<LRMemoryDC>(width, height);
  if (!canvas->MakeStore())
    return false;
  slot = std::move(canvas);
  return true;
}
