#include "view/tandemcanvaspane.h"

#include "image/tgacodec.h"
#include "image/tgafilereader.h"
#include "view/progressthrottle.h"

int TandemCanvasPane::LoadTGA(const char *path) {
  TgaFileReader reader;
  if (const Outcome refused = reader.Open(path); refused != Outcome::kOk)
    return CodeOf(refused);
  const TgaHeader &accepted = reader.Header();

  // The new picture's canvas is ready before anything changes, so that a
  // picture too large for the memory leaves the image set as it was.
  std::unique_ptr<LRMemoryDC> &slot =
      viewMode == kViewLeft ? leftCanvas : rightCanvas;
  if (!ReadyCanvas(slot, accepted.width, accepted.height,
                   CanvasReuse::kKeepUntilReplaced))
    return CodeOf(Outcome::kSizeNotSupported);

  header = accepted;
  imageWidth = accepted.width;
  imageHeight = accepted.height;
  hShown = viewWidth * 100 / imageWidth;
  vShown = viewHeight * 100 / imageHeight;
  (viewMode == kViewLeft ? leftHeader : rightHeader) = accepted;
  LRMemoryDC *canvas = slot.get();
  canvas->SetPen(vPen());
  // Rows not read yet show white; only the visible ones can be seen before
  // they are drawn over.
  canvas->ClearArea(scrollX, scrollY, viewWidth, viewHeight);

  ProgressThrottle progress;
  while (reader.ReadRow(*canvas)) {
    if (progress.Due())
      ShowView();
  }
  ShowView();

  const vPixel last =
      canvas->Row(TgaCanvasRow(accepted, imageHeight - 1))[imageWidth - 1];
  pen.SetColor(vPixelRed(last), vPixelGreen(last), vPixelBlue(last));
  UpdateScrollBars();
  return CodeOf(Outcome::kOk);
}
