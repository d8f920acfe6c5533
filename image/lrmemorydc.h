#ifndef IMAGE_LRMEMORYDC_H
#define IMAGE_LRMEMORYDC_H

#include "v/vmemorydc.h"

// A picture canvas, white when cleared, that reads its pixels back.
class LRMemoryDC : public vMemoryDC {
public:
  LRMemoryDC(int width, int height) : vMemoryDC(width, height) {}
  ~LRMemoryDC() override;

  // 0x00BBGGRR inside the canvas; 0xFFFFFFFF outside it, or when the pixel
  // store cannot be made.
  unsigned int ReadPixel(int x, int y);
};

#endif
