#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"
#include "anaglyph/anaglyphcomposer.h"
#include "anaglyph/anaglyphrow.h"

#include <new>

int TandemCanvasPane::Make3D() {
  if (leftHeader.width != rightHeader.width ||
      leftHeader.height != rightHeader.height)
    return CodeOf(Outcome::kSizesDiffer);
  if (imageWidth == 0 || imageHeight == 0 || leftHeader.width == 0 ||
      rightHeader.width == 0 || leftHeader.height == 0 ||
      rightHeader.height == 0)
    return CodeOf(Outcome::kNotLoaded);
  if (alignSettings.colored == 1)
    return MakeColored3D();
  return Compose(ComposeMonochromeRow);
}

int TandemCanvasPane::MakeColored3D() { return Compose(ComposeColoredRow); }

int TandemCanvasPane::Compose(AnaglyphComposer::RowFunction composeRow) {
  try {
    // Every pixel is about to be drawn, so a canvas whose store holds the
    // picture is used again; a rebuild after each adjustment then costs no
    // new memory. One that cannot get its store still takes the picture's
    // size; nothing drawn into it shows.
    if (!ReadyCanvas(anaglyphCanvas, imageWidth, imageHeight,
                     CanvasReuse::kKeepUntilReplaced))
      anaglyphCanvas = std::make_unique<LRMemoryDC>(imageWidth, imageHeight);
    scrollX = 0;
    scrollY = 0;
    UpdateScrollBars();

    const LRMemoryDC &canvas = *anaglyphCanvas;
    const AnaglyphComposer composer{composeRow, alignSettings.dx,
                                    alignSettings.dy, alignSettings.brightness};
    ProgressThrottle progress(progressPace);
    composer.ComposeInBands(*leftCanvas, *rightCanvas, *anaglyphCanvas, work,
                            [&](int rows) {
                              if (progress.Due())
                                ShowDrawnRows(canvas, 0, rows);
                            });
    CopyFromMemoryDC(&canvas, 0, 0, scrollX, scrollY, viewWidth, viewHeight);
    const vPixel *lastRow = canvas.Row(imageHeight - 1);
    const vPixel last = lastRow ? lastRow[imageWidth - 1] : vPackPixel(0, 0, 0);
    pen.SetColor(vPixelRed(last), vPixelGreen(last), vPixelBlue(last));
    UpdateScrollBars();
  } catch (const std::bad_alloc &) {
    // No half-built anaglyph is kept: as without the memory for a canvas,
    // nothing drawn shows.
    if (anaglyphCanvas->HasStore())
      anaglyphCanvas->Clear();
  }
  return CodeOf(Outcome::kOk);
}
