#include "batch/anaglyphmaker.h"

#include "anaglyph/anaglyphcomposer.h"
#include "batch/filechecks.h"
#include "batch/memorybudget.h"
#include "image/tgafilereader.h"
#include "image/tgafilewriter.h"
#include "platform/filebytesink.h"
#include "platform/quotedname.h"

#include <new>
#include <unistd.h>

namespace {

constexpr const char *kStandardOutput = "-";

std::string MemoryShortage(const TgaHeader &h) {
  return "not enough memory for a " + std::to_string(h.width) + " x " +
         std::to_string(h.height) + " picture now";
}

std::string ShortFileWarning(const std::string &path) {
  return QuotedName(path) +
         ": the file ends before its last pixel; the rest of the "
         "picture repeats the last pixel read, as in Tandem";
}

// The bytes of one canvas of the header's size.
std::uint64_t CanvasBytes(const TgaHeader &h) {
  return sizeof(vPixel) * static_cast<std::uint64_t>(h.width) *
         static_cast<std::uint64_t>(h.height);
}

std::string BothNames(const std::string &left, const std::string &right) {
  return QuotedName(left) + ", " + QuotedName(right);
}

PairOutcome OpenFailure(Outcome outcome, const std::string &path) {
  if (outcome == Outcome::kCannotOpen)
    return {outcome, QuotedName(path), WhyNotReadable(path), {}};
  return {outcome, QuotedName(path), {}, {}};
}

} // namespace

std::string PairOutcome::Message() const {
  if (!detail.empty())
    return detail;
  const char *notice = InfoOf(outcome).notice;
  return notice ? notice : "cannot be opened";
}

AnaglyphMaker::~AnaglyphMaker() { ReleaseMemory(); }

bool AnaglyphMaker::HoldMemoryFor(std::uint64_t bytes) {
  if (!budget || bytes <= held)
    return true;
  // Nothing is held while waiting for more, so that two workers can never
  // wait for each other.
  ReleaseMemory();
  if (!budget->Reserve(bytes))
    return false;
  held = bytes;
  return true;
}

void AnaglyphMaker::ReleaseMemory() {
  leftCanvas.reset();
  rightCanvas.reset();
  anaglyphCanvas.reset();
  if (budget && held > 0)
    budget->Release(held);
  held = 0;
}

PairOutcome AnaglyphMaker::Make(const std::string &leftPath,
                                const std::string &rightPath,
                                const std::string &outPath) {
  try {
    return MakeOrThrow(leftPath, rightPath, outPath);
  } catch (const std::bad_alloc &) {
    ReleaseMemory();
    return {Outcome::kSizeNotSupported,
            BothNames(leftPath, rightPath),
            "not enough memory to make this anaglyph now",
            {}};
  }
}

PairOutcome AnaglyphMaker::MakeOrThrow(const std::string &leftPath,
                                       const std::string &rightPath,
                                       const std::string &outPath) {
  const bool toStandardOutput = outPath == kStandardOutput;
  if (!toStandardOutput) {
    if (std::string refused = WhyNotWritable(outPath); !refused.empty())
      return {Outcome::kCannotCreate, QuotedName(outPath), refused, {}};
    if (SameFile(outPath, leftPath))
      return {Outcome::kCannotCreate,
              QuotedName(outPath),
              "OUT is the same file as LEFT",
              {}};
    if (SameFile(outPath, rightPath))
      return {Outcome::kCannotCreate,
              QuotedName(outPath),
              "OUT is the same file as RIGHT",
              {}};
  }

  // The window's order: left, then right. The picture loaded last gives the
  // saved file its header.
  TgaFileReader left;
  if (const Outcome failed = left.Open(leftPath.c_str());
      failed != Outcome::kOk)
    return OpenFailure(failed, leftPath);
  TgaFileReader right;
  if (const Outcome failed = right.Open(rightPath.c_str());
      failed != Outcome::kOk)
    return OpenFailure(failed, rightPath);
  const TgaHeader leftHeader = left.Header();
  const TgaHeader rightHeader = right.Header();
  if (leftHeader.width != rightHeader.width ||
      leftHeader.height != rightHeader.height)
    return {Outcome::kSizesDiffer, BothNames(leftPath, rightPath), {}, {}};

  if (!HoldMemoryFor(CanvasBytes(leftHeader) + 2 * CanvasBytes(rightHeader)))
    return {Outcome::kSizeNotSupported,
            QuotedName(leftPath),
            MemoryShortage(leftHeader),
            {}};
  // A canvas of another size goes before the new one is made, so a worker
  // never holds more than its three canvases.
  if (left.ReadPicture(leftCanvas, CanvasReuse::kReleaseFirst) != Outcome::kOk)
    return {Outcome::kSizeNotSupported,
            QuotedName(leftPath),
            MemoryShortage(leftHeader),
            {}};
  if (right.ReadPicture(rightCanvas, CanvasReuse::kReleaseFirst) !=
      Outcome::kOk)
    return {Outcome::kSizeNotSupported,
            QuotedName(rightPath),
            MemoryShortage(rightHeader),
            {}};
  if (!ReadyCanvas(anaglyphCanvas, rightHeader.width, rightHeader.height,
                   CanvasReuse::kReleaseFirst))
    return {Outcome::kSizeNotSupported,
            QuotedName(rightPath),
            MemoryShortage(rightHeader),
            {}};

  PairOutcome made;
  if (left.CutShort())
    made.warnings.push_back(ShortFileWarning(leftPath));
  if (right.CutShort())
    made.warnings.push_back(ShortFileWarning(rightPath));

  const AnaglyphComposer composer{
      AnaglyphComposer::RowFor(settings.colored ? 1 : 0), settings.dx,
      settings.dy, settings.brightness};
  composer.Compose(*leftCanvas, *rightCanvas, *anaglyphCanvas);

  const TgaFileWriter writer{rightHeader, settings.dx, settings.dy};
  Outcome written;
  if (toStandardOutput) {
    FileByteSink standardOutput(STDOUT_FILENO);
    written = writer.Write(standardOutput, *anaglyphCanvas);
  } else {
    written = writer.Write(outPath.c_str(), *anaglyphCanvas);
  }
  if (written != Outcome::kOk) {
    made.outcome = written;
    made.files = QuotedName(outPath);
  }
  return made;
}
