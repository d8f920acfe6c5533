#include "view/tandemcanvaspane.h"

#include "image/tgacodec.h"
#include "image/tgafilereader.h"

#include <new>

int TandemCanvasPane::LoadTGA(const char *path) {
  TgaFileReader reader;
  std::unique_ptr<LRMemoryDC> &slot =
      viewMode == kViewLeft ? leftCanvas : rightCanvas;
  try {
    if (const Outcome refused = reader.Open(path); refused != Outcome::kOk)
      return CodeOf(refused);
    // The new picture's canvas is ready before anything changes, so that a
    // picture too large for the memory leaves the image set as it was.
    if (!ReadyCanvas(slot, reader.Header().width, reader.Header().height,
                     CanvasReuse::kKeepUntilReplaced))
      return CodeOf(Outcome::kSizeNotSupported);
  } catch (const std::bad_alloc &) {
    return CodeOf(Outcome::kSizeNotSupported);
  }
  const TgaHeader &accepted = reader.Header();
  const TgaHeader previous = header;
  TgaHeader &sideHeader = viewMode == kViewLeft ? leftHeader : rightHeader;

  header = accepted;
  imageWidth = accepted.width;
  imageHeight = accepted.height;
  hShown = viewWidth * 100 / imageWidth;
  vShown = viewHeight * 100 / imageHeight;
  sideHeader = accepted;
  const LRMemoryDC &canvas = *slot;

  try {
    // The rows arrive in the order the file stores them: from the top down,
    // or from the bottom up.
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
  } catch (const std::bad_alloc &) {
    // The canvas may hold part of the picture: this eye counts as not
    // loaded, so that no anaglyph is built from half a picture.
    sideHeader = TgaHeader{};
    header = previous;
    return CodeOf(Outcome::kSizeNotSupported);
  }
  return CodeOf(Outcome::kOk);
}
