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
