#include "batch/anaglyphmaker.h"

#include "anaglyph/anaglyphcomposer.h"
#include "image/tgafilereader.h"
#include "image/tgafilewriter.h"

std::string PairOutcome::Message() const {
  const char *notice = InfoOf(outcome).notice;
  return notice ? notice : "cannot be opened";
}

Outcome AnaglyphMaker::Load(const std::string &path,
                            std::unique_ptr<LRMemoryDC> &slot,
                            TgaHeader &header) {
  TgaFileReader reader;
  if (const Outcome refused = reader.Open(path.c_str());
      refused != Outcome::kOk)
    return refused;
  header = reader.Header();
  // A canvas of another size goes before the new one is made, so a worker
  // never holds more than its three canvases.
  return reader.ReadPicture(slot, CanvasReuse::kReleaseFirst);
}

PairOutcome AnaglyphMaker::Make(const std::string &leftPath,
                                const std::string &rightPath,
                                const std::string &outPath) {
  // The window's order: left, then right. The picture loaded last gives the
  // saved file its header.
  TgaHeader leftHeader;
  TgaHeader rightHeader;
  if (const Outcome failed = Load(leftPath, leftCanvas, leftHeader);
      failed != Outcome::kOk)
    return {failed, leftPath};
  if (const Outcome failed = Load(rightPath, rightCanvas, rightHeader);
      failed != Outcome::kOk)
    return {failed, rightPath};
  if (leftHeader.width != rightHeader.width ||
      leftHeader.height != rightHeader.height)
    return {Outcome::kSizesDiffer, leftPath + ", " + rightPath};

  if (!ReadyCanvas(anaglyphCanvas, rightHeader.width, rightHeader.height,
                   CanvasReuse::kReleaseFirst))
    return {Outcome::kSizeNotSupported, outPath};
  const AnaglyphComposer composer{
      AnaglyphComposer::RowFor(settings.colored ? 1 : 0), settings.dx,
      settings.dy, settings.brightness};
  composer.Compose(*leftCanvas, *rightCanvas, *anaglyphCanvas);

  const TgaFileWriter writer{rightHeader, settings.dx, settings.dy};
  if (const Outcome failed = writer.Write(outPath.c_str(), *anaglyphCanvas);
      failed != Outcome::kOk)
    return {failed, outPath};
  return {};
}
