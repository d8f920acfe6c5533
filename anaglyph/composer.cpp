#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"
#include "anaglyph/anaglyphcomposer.h"
#include "anaglyph/anaglyphrow.h"
#include "view/progressthrottle.h"

AnaglyphComposer::RowFunction AnaglyphComposer::RowFor(int colored) {
  return colored == 1 ? ComposeColoredRow : ComposeMonochromeRow;
}

void AnaglyphComposer::Compose(
    const vMemoryDC &left, const vMemoryDC &right, vMemoryDC &out,
    const std::function<void(const vPixel *row)> &afterRow) const {
  // Without a pixel store nothing drawn would show; the run still ends. The
  // store is tried once, not for every row.
  if (!out.MakeStore())
    return;
  const int width = out.Width();
  const int height = out.Height();
  for (int y = 0; y < height; ++y) {
    vPixel *row = out.Row(y);
    const vPixel *rightRow = right.Row(y);
    if (!row || !rightRow)
      continue;
    const std::int64_t leftY = y - std::int64_t{dy};
    const vPixel *leftRow = leftY >= 0 && leftY < height
                                ? left.Row(static_cast<int>(leftY))
                                : nullptr;
    composeRow(leftRow, rightRow, width, dx, brightness, row);
    if (afterRow)
      afterRow(row);
  }
}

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

int TandemCanvasPane::Compose(AnaglyphComposer::RowFunction composeRow) {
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
  return 0;
}
