#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"
#include "anaglyph/anaglyphcomposer.h"
#include "anaglyph/anaglyphrow.h"
#include "view/progressthrottle.h"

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
  // Every pixel is about to be drawn, so a canvas of the right size is used
  // again; a rebuild after each adjustment then costs no new memory. One that
  // cannot get its store still takes the picture's size; nothing drawn into
  // it shows.
  if (!ReadyCanvas(anaglyphCanvas, imageWidth, imageHeight,
                   CanvasReuse::kKeepUntilReplaced))
    anaglyphCanvas = std::make_unique<LRMemoryDC>(imageWidth, imageHeight);
  anaglyphCanvas->SetPen(vPen());
  scrollX = 0;
  scrollY = 0;
  // Rows not built yet show white.
  anaglyphCanvas->ClearArea(scrollX, scrollY, viewWidth, viewHeight);
  UpdateScrollBars();

  const AnaglyphComposer composer{composeRow, alignSettings.dx,
                                  alignSettings.dy, alignSettings.brightness};
  ProgressThrottle progress;
  vPixel last = vPackPixel(0, 0, 0);
  composer.Compose(*leftCanvas, *rightCanvas, *anaglyphCanvas,
                   [&](const vPixel *row) {
                     last = row[imageWidth - 1];
                     if (progress.Due())
                       CopyFromMemoryDC(anaglyphCanvas.get(), 0, 0, scrollX,
                                        scrollY, viewWidth, viewHeight);
                   });
  CopyFromMemoryDC(anaglyphCanvas.get(), 0, 0, scrollX, scrollY, viewWidth,
                   viewHeight);
  pen.SetColor(vPixelRed(last), vPixelGreen(last), vPixelBlue(last));
  UpdateScrollBars();
  return CodeOf(Outcome::kOk);
}
