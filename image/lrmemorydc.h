#ifndef IMAGE_LRMEMORYDC_H
#define IMAGE_LRMEMORYDC_H

#include "v/vmemorydc.h"

#include <memory>

// A picture canvas, white when cleared, that reads its pixels back.
class LRMemoryDC : public vMemoryDC {
public:
  LRMemoryDC(int width, int height) : vMemoryDC(width, height) {}
  ~LRMemoryDC() override;

  // 0x00BBGGRR inside the canvas; 0xFFFFFFFF outside it, or when the pixel
  // store cannot be made.
  unsigned int ReadPixel(int x, int y);
};

// What happens to a canvas of another size when a new one takes its place.
enum class CanvasReuse {
  // It stays until the new one exists, so that a failure changes nothing.
  kKeepUntilReplaced,
  // It goes first, so that the two never take memory at once.
  kReleaseFirst,
};

// Leaves in `slot` a canvas of width x height with a pixel store and the pen
// of a new canvas, for a picture that is about to be drawn over every pixel
// of it: the one there, given the new size, when its store can hold the
// pixels (so a picture of the same size, or a smaller one, costs no new
// memory), else a new one. False when the memory cannot hold it; `slot` is
// then unchanged with kKeepUntilReplaced, and empty with kReleaseFirst.
bool ReadyCanvas(std::unique_ptr<LRMemoryDC> &slot, int width, int height,
                 CanvasReuse reuse);

#endif
