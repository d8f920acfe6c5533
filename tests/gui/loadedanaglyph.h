#ifndef TESTS_GUI_LOADEDANAGLYPH_H
#define TESTS_GUI_LOADEDANAGLYPH_H

#include "anaglyph/alignsettings.h"
#include "anaglyph/anaglyphcomposer.h"
#include "image/lrmemorydc.h"
#include "view/tandemcanvaspane.h"

// Composes the two pictures loaded in `pane` into `anaglyph`, of their size,
// as `settings` say: what a build of the window draws, made without it.
inline void ComposeLoaded(const TandemCanvasPane &pane,
                          const AlignSettings &settings, LRMemoryDC &anaglyph) {
  const AnaglyphComposer composer{AnaglyphComposer::RowFor(settings.colored),
                                  settings.dx, settings.dy,
                                  settings.brightness};
  composer.Compose(*pane.leftCanvas, *pane.rightCanvas, anaglyph);
}

#endif
