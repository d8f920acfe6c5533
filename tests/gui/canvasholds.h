#ifndef TESTS_GUI_CANVASHOLDS_H
#define TESTS_GUI_CANVASHOLDS_H

#include "image/lrmemorydc.h"
#include "tests/support/tgafixture.h"

// Whether `canvas` is there, of the picture's size, with its pixel store,
// and holds every pixel of `picture`.
inline bool CanvasHolds(LRMemoryDC *canvas, const TgaFixture &picture) {
  if (!canvas || canvas->Width() != picture.width ||
      canvas->Height() != picture.height || !canvas->HasStore())
    return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (canvas->ReadPixel(x, y) != AsReadPixel(picture.color(x, y)))
        return false;
  return true;
}

#endif
