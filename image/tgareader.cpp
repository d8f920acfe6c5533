#include "view/tandemcanvaspane.h"

#include "image/tgacodec.h"
#include "image/tgafilereader.h"
#include "platform/regularfile.h"
#include "view/progressthrottle.h"

int TgaFileReader::Open(const char *path) {
  // A folder, a named pipe or a device is no picture file; reading one could
  // wait for ever or never end.
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return kTgaCannotOpen;
  source.emplace(descriptor, std::ios::in | std::ios::binary);
  file.rdbuf(&*source);

  std::uint8_t bytes[kTgaHeaderSize];
  file.read(reinterpret_cast<char *>(bytes), kTgaHeaderSize);
  header = ParseTgaHeader(bytes, static_cast<std::size_t>(file.gcount()));
  if (const int refused = CheckTgaHeader(header))
    return refused;
  decoder.emplace(file, header);
  return kTgaOk;
}

bool TgaFileReader::ReadRow(vMemoryDC &canvas) {
  if (!decoder || storedRow >= header.height)
    return false;
  decoder->DecodeRow(canvas.Row(TgaCanvasRow(header, storedRow)));
  ++storedRow;
  return true;
}

int TgaFileReader::ReadPicture(std::unique_ptr<LRMemoryDC> &slot) {
  if (!ReadyCanvas(slot, header.width, header.height))
    return kTgaSizeNotSupported;
  while (ReadRow(*slot)) {
  }
  return kTgaOk;
}

int TandemCanvasPane::LoadTGA(const char *path) {
  TgaFileReader reader;
  if (const int refused = reader.Open(path))
    return refused;
  const TgaHeader &accepted = reader.Header();

  // The new picture's canvas is ready before anything changes, so that a
  // picture too large for the memory leaves the image set as it was.
  std::unique_ptr<LRMemoryDC> &slot =
      viewMode == kViewLeft ? leftCanvas : rightCanvas;
  if (!ReadyCanvas(slot, accepted.width, accepted.height))
    return kTgaSizeNotSupported;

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
  return kTgaOk;
}
