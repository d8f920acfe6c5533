#include "view/tandemcanvaspane.h"

#include "image/tgacodec.h"
#include "image/tgapixeldecoder.h"
#include "platform/regularfile.h"
#include "view/progressthrottle.h"

#include <ext/stdio_filebuf.h>
#include <istream>

int TandemCanvasPane::LoadTGA(const char *path) {
  // A folder, a named pipe or a device is no picture file; reading one could
  // wait for ever or never end.
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return kTgaCannotOpen;
  __gnu_cxx::stdio_filebuf<char> source(descriptor,
                                        std::ios::in | std::ios::binary);
  std::istream file(&source);

  std::uint8_t bytes[kTgaHeaderSize];
  file.read(reinterpret_cast<char *>(bytes), kTgaHeaderSize);
  const TgaHeader accepted =
      ParseTgaHeader(bytes, static_cast<std::size_t>(file.gcount()));
  if (const int refused = CheckTgaHeader(accepted))
    return refused;

  // The new picture's canvas is ready before anything changes, so that a
  // picture too large for the memory leaves the image set as it was. A canvas
  // of the same size is used again: every pixel of it is about to be drawn.
  std::unique_ptr<LRMemoryDC> &slot =
      viewMode == kViewLeft ? leftCanvas : rightCanvas;
  std::unique_ptr<LRMemoryDC> target;
  if (!slot || slot->Width() != accepted.width ||
      slot->Height() != accepted.height || !slot->HasStore()) {
    target = std::make_unique<LRMemoryDC>(accepted.width, accepted.height);
    if (!target->MakeStore())
      return kTgaSizeNotSupported;
  }

  header = accepted;
  imageWidth = accepted.width;
  imageHeight = accepted.height;
  hShown = viewWidth * 100 / imageWidth;
  vShown = viewHeight * 100 / imageHeight;
  (viewMode == kViewLeft ? leftHeader : rightHeader) = accepted;
  if (target)
    slot = std::move(target);
  LRMemoryDC *canvas = slot.get();
  canvas->SetPen(vPen());
  // Rows not read yet show white; only the visible ones can be seen before
  // they are drawn over.
  canvas->ClearArea(scrollX, scrollY, viewWidth, viewHeight);

  TgaPixelDecoder decoder(file, accepted);
  ProgressThrottle progress;
  for (int stored = 0; stored < imageHeight; ++stored) {
    decoder.DecodeRow(canvas->Row(TgaCanvasRow(accepted, stored)));
    if (progress.Due())
      ShowView();
  }
  ShowView();

  const vPixel last =
      canvas->Row(TgaCanvasRow(accepted, imageHeight - 1))[imageWidth - 1];
  pen.SetColor(vPixelRed(last), vPixelGreen(last), vPixelBlue(last));
  UpdateScrollBars();
  return kTgaOk;
}
