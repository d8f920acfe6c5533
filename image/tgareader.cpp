#include "view/tandemcanvaspane.h"

#include "image/tgacodec.h"
#include "image/tgafilereader.h"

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
  const LRMemoryDC &canvas = *slot;

  // The rows arrive in the order the file stores them: from the top down, or
  // from the bottom up.
  const bool topFirst = accepted.imageDescriptor != 0;
  ProgressThrottle progress(progressPace);
  reader.ReadRows(*slot, work, [&](int storedRows) {
    if (!progress.Due())
      return;
    if (topFirst)
      ShowDrawnRows(canvas, 0, storedRows);
    else
      ShowDrawnRows(canvas, imageHeight - storedRows, imageHeight);
  });
  ShowView();

  const vPixel last =
      canvas.Row(TgaCanvasRow(accepted, imageHeight - 1))[imageWidth - 1];
  pen.SetColor(vPixelRed(last), vPixelGreen(last), vPixelBlue(last));
  UpdateScrollBars();
  return CodeOf(Outcome::kOk);
}
