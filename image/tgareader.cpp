#include "view/tandemcanvaspane.h"

#include "image/tgacodec.h"
#include "image/tgapixeldecoder.h"
#include "view/progressthrottle.h"

#include <fstream>

int TandemCanvasPane::LoadTGA(const char *path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return kTgaCannotOpen;

  std::uint8_t bytes[kTgaHeaderSize];
  file.read(reinterpret_cast<char *>(bytes), kTgaHeaderSize);
  const TgaHeader accepted =
      ParseTgaHeader(bytes, static_cast<std::size_t>(file.gcount()));
  if (const int refused = CheckTgaHeader(accepted))
    return refused;

  // The new picture is made before anything changes, so that a picture too
  // large for the memory leaves the image set as it was.
  auto target = std::make_unique<LRMemoryDC>(accepted.width, accepted.height);
  if (!target->MakeStore())
    return kTgaSizeNotSupported;
  target->Clear();

  header = accepted;
  imageWidth = accepted.width;
  imageHeight = accepted.height;
  hShown = viewWidth * 100 / imageWidth;
  vShown = viewHeight * 100 / imageHeight;
  if (viewMode == kViewLeft) {
    leftHeader = accepted;
    leftCanvas = std::move(target);
  } else {
    rightHeader = accepted;
    rightCanvas = std::move(target);
  }
  LRMemoryDC *canvas =
      viewMode == kViewLeft ? leftCanvas.get() : rightCanvas.get();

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
