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

// Leaves in `slot` a canvas of width x height with a pixel store: the one
// there when it already is one (every pixel of it is about to be drawn), else
// a new one. False, and `slot` unchanged, when the memory cannot hold it.
bool ReadyCanvas(std::unique_ptr<LRMemoryDC> &slot, int width, int height);

#endif
