#include "batch/anaglyphmaker.h"

#include "anaglyph/anaglyphcomposer.h"
#include "app/noticetexts.h"
#include "batch/batchstatus.h"
#include "image/tgacodec.h"
#include "image/tgafilereader.h"
#include "image/tgafilewriter.h"

namespace {

// The window's notice for each result of a load; for a file that cannot be
// opened the window shows just the file's name.
PairOutcome LoadFailure(int result, const std::string &path) {
  switch (result) {
  case kTgaCannotOpen:
    return {kBatchCannotOpen, path, "cannot be opened"};
  case kTgaNotTrueColor:
    return {kBatchNotTrueColor, path, kNoticeNotTrueColor};
  case kTgaNot24Bit:
    return {kBatchNot24Bit, path, kNoticeNot24Bit};
  default:
    return {kBatchSizeNotSupported, path, kNoticeSizeNotSupported};
  }
}

} // namespace

int AnaglyphMaker::Load(const std::string &path,
                        std::unique_ptr<LRMemoryDC> &slot, TgaHeader &header) {
  TgaFileReader reader;
  if (const int refused = reader.Open(path.c_str()))
    return refused;
  header = reader.Header();
  // A canvas of another size goes before the new one is made, so a worker
  // never holds more than its three canvases.
  if (slot &&
      (slot->Width() != header.width || slot->Height() != header.height))
    slot.reset();
  return reader.ReadPicture(slot);
}

PairOutcome AnaglyphMaker::Make(const std::string &leftPath,
                                const std::string &rightPath,
                                const std::string &outPath) {
  // The window's order: left, then right. The picture loaded last gives the
  // saved file its header.
  TgaHeader leftHeader;
  TgaHeader rightHeader;
  if (const int failed = Load(leftPath, leftCanvas, leftHeader))
    return LoadFailure(failed, leftPath);
  if (const int failed = Load(rightPath, rightCanvas, rightHeader))
    return LoadFailure(failed, rightPath);
  if (leftHeader.width != rightHeader.width ||
      leftHeader.height != rightHeader.height)
    return {kBatchSizesDiffer, leftPath + ", " + rightPath, kNoticeSizesDiffer};

  if (anaglyphCanvas && (anaglyphCanvas->Width() != rightHeader.width ||
                         anaglyphCanvas->Height() != rightHeader.height))
    anaglyphCanvas.reset();
  if (!ReadyCanvas(anaglyphCanvas, rightHeader.width, rightHeader.height))
    return {kBatchSizeNotSupported, outPath, kNoticeSizeNotSupported};
  const AnaglyphComposer composer{
      AnaglyphComposer::RowFor(settings.colored ? 1 : 0), settings.dx,
      settings.dy, settings.brightness};
  composer.Compose(*leftCanvas, *rightCanvas, *anaglyphCanvas);

  const TgaFileWriter writer{rightHeader, settings.dx, settings.dy};
  switch (writer.Write(outPath.c_str(), *anaglyphCanvas)) {
  case 0:
    return {};
  case 1:
    return {kBatchCannotCreate, outPath, kNoticeCannotCreate};
  default:
    return {kBatchWriteFailed, outPath, kNoticeWriteFailed};
  }
}
