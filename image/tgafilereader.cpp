#include "image/tgafilereader.h"

#include "image/tgacodec.h"
#include "platform/filebytesource.h"
#include "platform/regularfile.h"

#include <new>

Outcome TgaFileReader::Open(const char *path) {
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return Outcome::kCannotOpen;
  return Open(std::make_unique<FileByteSource>(descriptor));
}

Outcome TgaFileReader::Open(std::unique_ptr<ByteSource> bytes) {
  decoder.reset();
  storedRow = 0;
  source = std::move(bytes);
  std::uint8_t head[kTgaHeaderSize];
  const std::size_t got = source->Read(head, kTgaHeaderSize);
  header = ParseTgaHeader(head, got);
  if (const Outcome refused = CheckTgaHeader(header); refused != Outcome::kOk)
    return refused;
  try {
    decoder.emplace(*source, header);
  } catch (const std::bad_alloc &) {
    return Outcome::kSizeNotSupported;
  }
  return Outcome::kOk;
}

bool TgaFileReader::ReadRow(vMemoryDC &canvas) {
  if (!decoder || storedRow >= header.height)
    return false;
  decoder->DecodeRow(canvas.Row(TgaCanvasRow(header, storedRow)));
  ++storedRow;
  return true;
}

Outcome TgaFileReader::ReadPicture(std::unique_ptr<LRMemoryDC> &slot,
                                   CanvasReuse reuse) {
  if (!ReadyCanvas(slot, header.width, header.height, reuse))
    return Outcome::kSizeNotSupported;
  while (ReadRow(*slot)) {
  }
  return Outcome::kOk;
}
