#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"
#include "anaglyph/anaglyphrow.h"
#include "view/progressthrottle.h"

int TandemCanvasPane::Make3D() {
  if (leftHeader.width != rightHeader.width ||
      leftHeader.height != rightHeader.height)
    return 1;
  if (imageWidth == 0 || imageHeight == 0 || leftHeader.width == 0 ||
      rightHeader.width == 0 || leftHeader.height == 0 ||
      rightHeader.height == 0)
    return 2;
  if (alignSettings.colored == 1)
    return MakeColored3D();
  return Compose(ComposeMonochromeRow);
}

int TandemCanvasPane::MakeColored3D() { return Compose(ComposeColoredRow); }

int TandemCanvasPane::Compose(ComposeRowFunction composeRow) {
  // Every pixel is about to be drawn, so a canvas of the right size is used
  // again; a rebuild after each adjustment then costs no new memory.
  if (anaglyphCanvas->Width() != imageWidth ||
      anaglyphCanvas->Height() != imageHeight || !anaglyphCanvas->HasStore())
    anaglyphCanvas = std::make_unique<LRMemoryDC>(imageWidth, imageHeight);
  anaglyphCanvas->SetPen(vPen());
  scrollX = 0;
  scrollY = 0;
  // Rows not built yet show white.
  anaglyphCanvas->ClearArea(scrollX, scrollY, viewWidth, viewHeight);
  UpdateScrollBars();

  const std::int64_t dy = alignSettings.dy;
  const int dx = alignSettings.dx;
  const int brightness = alignSettings.brightness;
  ProgressThrottle progress;
  vPixel last = vPackPixel(0, 0, 0);
  for (int y = 0; y < imageHeight; ++y) {
    vPixel *out = anaglyphCanvas->Row(y);
    // Without a pixel store nothing drawn would show; the run still ends.
    if (!out)
      continue;
    const std::int64_t leftY = y - dy;
    const vPixel *leftRow = leftY >= 0 && leftY < imageHeight
                                ? leftCanvas->Row(static_cast<int>(leftY))
                                : nullptr;
    composeRow(leftRow, rightCanvas->Row(y), imageWidth, dx, brightness, out);
    last = out[imageWidth - 1];
    if (progress.Due())
      CopyFromMemoryDC(anaglyphCanvas.get(), 0, 0, scrollX, scrollY, viewWidth,
                       viewHeight);
  }
  CopyFromMemoryDC(anaglyphCanvas.get(), 0, 0, scrollX, scrollY, viewWidth,
                   viewHeight);
  pen.SetColor(vPixelRed(last), vPixelGreen(last), vPixelBlue(last));
  UpdateScrollBars();
  return 0;
}
