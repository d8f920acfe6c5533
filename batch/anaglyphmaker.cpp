#include "batch/anaglyphmaker.h"

#include "batch/align/alignmentfinder.h"
#include "batch/align/leftwarp.h"
#include "batch/anaglyphpipeline.h"
#include "batch/decodedeyerows.h"
#include "batch/eyefiles.h"
#include "batch/filechecks.h"
#include "batch/memorybudget.h"
#include "batch/memoryreservation.h"
#include "batch/pairmemory.h"
#include "platform/atomicfile.h"
#include "platform/pixelmemory.h"
#include "platform/quotedname.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>
#include <utility>

namespace {

constexpr const char *kStandardOutput = "-";

// What a pair takes besides its files and pictures at every stage, whatever
// their size: the decoders' own state, the rows in flight and the scratch
// rows of its threads.
constexpr std::uint64_t kWorkingBytes = 2 << 20;

PairOutcome Failed(Outcome outcome, std::string files,
                   std::string detail = {}) {
  PairOutcome failed;
  failed.outcome = outcome;
  failed.files = std::move(files);
  failed.detail = std::move(detail);
  return failed;
}

std::string ShortFileWarning(const std::string &path) {
  return QuotedName(path) + ": the file ends before its last pixel; the rest "
                            "of the picture repeats the last pixel read, as "
                            "in Tandem";
}

std::string BothNames(const std::string &left, const std::string &right) {
  return QuotedName(left) + ", " + QuotedName(right);
}

std::string NamesOf(const PairFiles &files) {
  return files.stereo.empty() ? BothNames(files.left, files.right)
                              : QuotedName(files.stereo);
}

std::string SizeText(std::int64_t columns, std::int64_t rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

// A refusal with the decoder's own words says them; one without, such as a
// TGA file's, gives the window's notice.
PairOutcome OpenFailure(const DecodeStatus &status, const std::string &path) {
  if (status.result == Outcome::kCannotOpen)
    return Failed(status.result, QuotedName(path), WhyNotReadable(path));
  if (status.reason.empty())
    return Failed(status.result, QuotedName(path));
  return Failed(status.result, QuotedName(path), status.Message());
}

// The first failure to find, read or decode the eyes' files, the left
// eye's first; kOk when there is none.
PairOutcome EyesFailure(const EyesStatus &status, const PairFiles &files) {
  if (!status.left.Ok())
    return OpenFailure(status.left,
                       files.stereo.empty() ? files.left : files.stereo);
  if (!status.right.Ok())
    return OpenFailure(status.right, files.right);
  return {};
}

// Sizes that the headers give, and that differ.
bool SizesDiffer(const EyeSize &left, const EyeSize &right) {
  return left.Known() && right.Known() &&
         (left.width != right.width || left.height != right.height);
}

// What does not fit in the whole of the budget, or, when all of it would,
// that the pair cannot have it now.
PairOutcome Shortage(const PairMemory &needs, const MemoryReservation &memory,
                     const PairFiles &files) {
  if (const PairMemory::Need *need = needs.FirstBeyond(memory.Total()))
    return Failed(Outcome::kSizeNotSupported, need->files, need->detail);
  return Failed(Outcome::kSizeNotSupported, NamesOf(files),
                "not enough memory for this pair now");
}

// Why the anaglyph cannot be written at `out`, before anything is read;
// kOk when it may be tried.
PairOutcome RefuseOutput(const std::string &out, const PairFiles &files) {
  if (out == kStandardOutput)
    return {};
  if (std::string refused = WhyNotWritable(out); !refused.empty())
    return Failed(Outcome::kCannotCreate, QuotedName(out), refused);
  const struct {
    const std::string &path;
    const char *name;
  } inputs[] = {
      {files.left, "LEFT"}, {files.right, "RIGHT"}, {files.stereo, "STEREO"}};
  for (const auto &input : inputs)
    if (!input.path.empty() && SameFile(out, input.path))
      return Failed(Outcome::kCannotCreate, QuotedName(out),
                    std::string("OUT is the same file as ") + input.name);
  return {};
}

// The whole of an eye in memory: the decoded picture itself, or a copy of a
// TGA file's rows in `copy`. False when the memory cannot hold the copy.
bool WholePicture(const EyeRows &eye, DecodedPicture &copy, PictureView &view) {
  if (const auto *decoded = dynamic_cast<const DecodedEyeRows *>(&eye)) {
    view = ViewOf(decoded->Picture());
    return true;
  }
  if (!AllocatePicture(eye.Width(), eye.Height(), copy).Ok())
    return false;
  for (int y = 0; y < eye.Height(); ++y)
    std::memcpy(copy.Row(y), eye.Row(y, copy.Row(y)), copy.RowBytes());
  view = ViewOf(copy);
  return true;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

} // namespace

PairOutcome SaveFailure(const SaveResult &saved, const std::string &path) {
  return Failed(saved.outcome, QuotedName(path), saved.detail);
}

std::string PairOutcome::Message() const {
  if (!detail.empty())
    return detail;
  const char *notice = InfoOf(outcome).notice;
  return notice ? notice : "cannot be opened";
}

PairOutcome AnaglyphMaker::Within(
    const PairFiles &files, const char *shortage,
    const std::function<PairOutcome(MemoryReservation &)> &make) {
  std::optional<MemoryBudget> own;
  if (!budget)
    own.emplace(AvailablePixelMemory());
  MemoryReservation memory(budget ? *budget : *own);
  try {
    return make(memory);
  } catch (const std::bad_alloc &) {
    return Failed(Outcome::kSizeNotSupported, NamesOf(files), shortage);
  }
}

PairOutcome AnaglyphMaker::Make(const PairFiles &files,
                                const std::string &outPath,
                                PendingCommit *later) {
  return Within(files, "not enough memory to make this anaglyph now",
                [&](MemoryReservation &memory) {
                  return MakeOrThrow(files, outPath, later, memory);
                });
}

PairOutcome AnaglyphMaker::Split(const PairFiles &files,
                                 const std::string &leftOut,
                                 const std::string &rightOut) {
  return Within(files, "not enough memory to split this pair now",
                [&](MemoryReservation &memory) {
                  return SplitOrThrow(files, leftOut, rightOut, memory);
                });
}

PairOutcome AnaglyphMaker::Open(const PairFiles &files, const Planner &plan,
                                MemoryReservation &memory, PairMemory &needs,
                                OpenedEye &left, OpenedEye &right) {
  EyeFiles eyes;
  const EyesStatus found =
      files.stereo.empty()
          ? eyes.FindPair(files.left, files.right)
          : EyesStatus{eyes.FindStereo(files.stereo, settings.jpsOrder), {}};
  if (PairOutcome failed = EyesFailure(found, files);
      failed.outcome != Outcome::kOk)
    return failed;
  if (PairOutcome failed = ReadWithin(eyes, files, plan, memory, needs);
      failed.outcome != Outcome::kOk)
    return failed;
  if (PairOutcome failed = EyesFailure(eyes.Open(left, right), files);
      failed.outcome != Outcome::kOk)
    return failed;
  memory.ShrinkTo(needs.From(PairMemory::kMaking));
  if (left.rows->Width() != right.rows->Width() ||
      left.rows->Height() != right.rows->Height())
    return Failed(Outcome::kSizesDiffer, NamesOf(files));
  // Each warning names the file it is about, whichever eye it holds.
  PairOutcome opened;
  if (left.cutShort)
    opened.warnings.push_back(ShortFileWarning(files.left));
  if (right.cutShort)
    opened.warnings.push_back(ShortFileWarning(files.right));
  if (settings.swap)
    std::swap(left, right);
  return opened;
}

// The files read whole take their memory first; once their headers are read,
// all that the pair takes. While other pairs hold what it needs, it gives
// back what it took and waits for the whole of it, then reads its files
// again.
PairOutcome AnaglyphMaker::ReadWithin(EyeFiles &eyes, const PairFiles &files,
                                      const Planner &plan,
                                      MemoryReservation &memory,
                                      PairMemory &needs) {
  needs = PairMemory();
  eyes.AddDecoding(needs);
  if (!memory.Take(needs.From()))
    return Shortage(needs, memory, files);
  for (bool waited = false;; waited = true) {
    if (PairOutcome failed = EyesFailure(eyes.ReadWhole(), files);
        failed.outcome != Outcome::kOk)
      return failed;
    if (SizesDiffer(eyes.Size(0), eyes.Size(1)))
      return Failed(Outcome::kSizesDiffer, NamesOf(files));
    needs = PairMemory();
    eyes.AddDecoding(needs);
    for (const PairMemory::Stage stage :
         {PairMemory::kDecoding, PairMemory::kMaking, PairMemory::kEncoding})
      needs.Add(stage, kWorkingBytes, NamesOf(files),
                "not enough memory for this pair now");
    if (PairOutcome refused = plan(eyes, needs);
        refused.outcome != Outcome::kOk)
      return refused;
    if (memory.GrowTo(needs.From()))
      return {};
    // Once it has waited, only files grown meanwhile need more.
    if (waited)
      return Shortage(needs, memory, files);
    eyes.DropWhole();
    if (!memory.Take(needs.From()))
      return Shortage(needs, memory, files);
  }
}

void AnaglyphMaker::AddAlignmentNeeds(const EyeFiles &eyes,
                                      PairMemory &needs) const {
  const EyeSize eye = eyes.Size(1);
  if (!eye.Known())
    return;
  // Copies of the eyes read by rows, and the alignment's working copies,
  // then the warped left eye.
  const std::uint64_t eyeBytes =
      3 * std::uint64_t(eye.width) * std::uint64_t(eye.height);
  const std::uint64_t copies = eyeBytes * (!eyes.Decoded(0) + !eyes.Decoded(1));
  needs.Add(PairMemory::kMaking,
            copies +
                std::max(AlignmentWorkBytes(eye.width, eye.height), eyeBytes),
            eyes.Names(), "not enough memory to line up these pictures now");
}

PairOutcome AnaglyphMaker::PlanAnaglyph(const EyeFiles &eyes,
                                        const std::string &outPath,
                                        PairMemory &needs) const {
  const EyeSize eye = eyes.Size(1);
  if (!eye.Known())
    return {};
  needs.Add(PairMemory::kMaking, eyes.KeptBytes(), eyes.Names(),
            "not enough memory to make this anaglyph now");
  if (settings.autoAlign)
    AddAlignmentNeeds(eyes, needs);
  if (settings.autoOnly)
    return {};
  // The alignment only makes the overlap smaller than the eyes; its own
  // shift is checked once it is found.
  const bool shifted = !settings.autoAlign;
  const LayoutSize laid =
      SizeOfLayout(eye.width, eye.height, shifted ? settings.dx : 0,
                   shifted ? settings.dy : 0, settings.layout);
  if (laid.columns == 0)
    return {};
  if (const SaveResult refused =
          CheckPictureSize(settings.save.format, laid.columns, laid.rows);
      refused.outcome != Outcome::kOk)
    return SaveFailure(refused, outPath);
  const std::string out = QuotedName(outPath);
  const std::string size = SizeText(laid.columns, laid.rows);
  const std::uint64_t encoderBytes =
      EncoderBytes(settings.save, laid.columns, laid.rows);
  if (!WrittenWhole(settings.save.format)) {
    // Encoded as the rows are made, beside the eyes.
    needs.Add(PairMemory::kMaking, encoderBytes, out,
              "not enough memory to encode a " + size + " picture now");
    return {};
  }
  const std::uint64_t pictureBytes =
      3 * std::uint64_t(laid.columns) * std::uint64_t(laid.rows);
  needs.Add(PairMemory::kMaking, pictureBytes, out,
            "not enough memory for a " + size + " picture now");
  // The eyes are let go once the picture is made.
  needs.Add(PairMemory::kEncoding, pictureBytes, out,
            "not enough memory for a " + size + " picture now");
  needs.Add(PairMemory::kEncoding, encoderBytes, out,
            "not enough memory to encode a " + size + " picture now");
  return {};
}

PairOutcome AnaglyphMaker::PlanSplit(const EyeFiles &eyes,
                                     const std::string &leftOut,
                                     const std::string &rightOut,
                                     PairMemory &needs) const {
  const EyeSize eye = eyes.Size(1);
  if (!eye.Known())
    return {};
  needs.Add(PairMemory::kMaking, eyes.KeptBytes(), eyes.Names(),
            "not enough memory to split this pair now");
  // The eyes are written one at a time, by rows, or from a copy when their
  // format is encoded from the whole picture.
  std::uint64_t most = 0;
  const std::string *mostOut = &leftOut;
  for (const std::string *out : {&leftOut, &rightOut}) {
    SaveSettings save = settings.save;
    save.format = FormatOfName(*out).value_or(OutputFormat::kTga);
    const std::uint64_t copy =
        WrittenWhole(save.format)
            ? 3 * std::uint64_t(eye.width) * std::uint64_t(eye.height)
            : 0;
    const std::uint64_t bytes =
        copy + EncoderBytes(save, eye.width, eye.height);
    if (bytes > most) {
      most = bytes;
      mostOut = out;
    }
  }
  needs.Add(PairMemory::kMaking, most, QuotedName(*mostOut),
            "not enough memory to write a " + SizeText(eye.width, eye.height) +
                " picture now");
  return {};
}

PairOutcome AnaglyphMaker::MakeOrThrow(const PairFiles &files,
                                       const std::string &outPath,
                                       PendingCommit *later,
                                       MemoryReservation &memory) {
  if (!settings.autoOnly)
    if (PairOutcome refused = RefuseOutput(outPath, files);
        refused.outcome != Outcome::kOk)
      return refused;
  OpenedEye left;
  OpenedEye right;
  PairMemory needs;
  PairOutcome made = Open(
      files,
      [&](const EyeFiles &eyes, PairMemory &memoryNeeds) {
        return PlanAnaglyph(eyes, outPath, memoryNeeds);
      },
      memory, needs, left, right);
  if (made.outcome != Outcome::kOk)
    return made;

  int dx = settings.dx;
  int dy = settings.dy;
  std::optional<CropRect> crop;
  if (settings.autoAlign)
    Align(left, right, dx, dy, crop, made);
  if (settings.autoOnly)
    return made;

  const SaveResult saved =
      Write(left, right, dx, dy, crop, outPath, later, memory, needs);
  if (saved.outcome != Outcome::kOk) {
    PairOutcome failed = SaveFailure(saved, outPath);
    failed.warnings = std::move(made.warnings);
    return failed;
  }
  return made;
}

SaveResult AnaglyphMaker::Write(OpenedEye &left, OpenedEye &right, int dx,
                                int dy, const std::optional<CropRect> &crop,
                                const std::string &outPath,
                                PendingCommit *later, MemoryReservation &memory,
                                const PairMemory &needs) {
  const AnaglyphComposer composer{
      RowFunctionFor(settings.method, settings.glasses), dx, dy,
      settings.brightness};
  DecodedPicture picture;
  {
    const AnaglyphPipeline pipeline(*left.rows, *right.rows, composer,
                                    settings.layout, crop);
    if (!WrittenWhole(settings.save.format))
      return SaveFile(
          outPath, KnownAnaglyphSize(pipeline, settings.save),
          [&](ByteSink &sink) {
            return WriteAnaglyph(pipeline, right.header, settings.save, sink);
          },
          later);
    if (SaveResult refused = CheckAnaglyph(pipeline, settings.save.format);
        refused.outcome != Outcome::kOk)
      return refused;
    if (SaveResult refused = ComposeAnaglyph(pipeline, settings.save, picture);
        refused.outcome != Outcome::kOk)
      return refused;
  }
  // Only the picture is needed to encode it.
  left.rows.reset();
  right.rows.reset();
  memory.ShrinkTo(needs.From(PairMemory::kEncoding));
  return SaveFile(
      outPath, AtomicFileWriter::kUnknownSize,
      [&](ByteSink &sink) {
        return EncodePicture(picture, settings.save, sink);
      },
      later);
}

void AnaglyphMaker::Align(OpenedEye &left, const OpenedEye &right, int &dx,
                          int &dy, std::optional<CropRect> &crop,
                          PairOutcome &made) {
  const int width = right.rows->Width();
  const int height = right.rows->Height();
  DecodedPicture leftCopy;
  DecodedPicture rightCopy;
  PictureView leftView;
  PictureView rightView;
  PairAlignment found;
  found.failure = AlignmentFailure::kNoMemory;
  AlignmentRequest request;
  request.terms = *settings.autoAlign == AutoAlignMode::kKeystone
                      ? ModelTerms::kKeystone
                      : ModelTerms::kSimilarity;
  request.threads = settings.save.threads;
  if (settings.rig)
    request.given = settings.rig->fit.model;
  if (WholePicture(*left.rows, leftCopy, leftView) &&
      WholePicture(*right.rows, rightCopy, rightView))
    found = FindAlignment(leftView, rightView, request);
  AppliedAlignment applied =
      ApplyAlignment(found, *settings.autoAlign, settings.window, settings.dx,
                     settings.dy, width, height);
  if (applied.warpLeft && !settings.autoOnly) {
    DecodedPicture warped;
    if (AllocatePicture(width, height, warped).Ok() &&
        WarpLeftPicture(
            leftView,
            {warped.pixels.get(), width, height, warped.RowBytes(), 3},
            applied.warp, settings.save.threads)) {
      left.rows = std::make_unique<DecodedEyeRows>(std::move(warped));
      crop = applied.crop;
    } else {
      // Without room for the warp, the pair is still shifted as found.
      made.warnings.push_back(
          "not enough memory to turn and scale the left picture now; it is "
          "only shifted");
      applied.warpLeft = false;
      applied.crop.reset();
    }
  }
  made.report = Lines(AlignmentReport(found, applied, *settings.autoAlign,
                                      width, height, settings.autoOnly));
  if (settings.rig && found.found)
    if (std::string disagrees = RigDisagreement(*settings.rig, found);
        !disagrees.empty())
      made.report.push_back(disagrees);
  dx = applied.dx;
  dy = applied.dy;
}

PairOutcome AnaglyphMaker::Match(const PairFiles &files, PairMatches &matches) {
  matches.failure = AlignmentFailure::kNoMemory;
  return Within(files, "not enough memory to line up these pictures now",
                [&](MemoryReservation &memory) {
                  OpenedEye left;
                  OpenedEye right;
                  PairMemory needs;
                  PairOutcome made = Open(
                      files,
                      [&](const EyeFiles &eyes, PairMemory &memoryNeeds) {
                        AddAlignmentNeeds(eyes, memoryNeeds);
                        return PairOutcome{};
                      },
                      memory, needs, left, right);
                  if (made.outcome != Outcome::kOk)
                    return made;
                  DecodedPicture leftCopy;
                  DecodedPicture rightCopy;
                  PictureView leftView;
                  PictureView rightView;
                  AlignmentRequest request;
                  request.threads = settings.save.threads;
                  if (WholePicture(*left.rows, leftCopy, leftView) &&
                      WholePicture(*right.rows, rightCopy, rightView))
                    matches = MatchPair(leftView, rightView, request);
                  return made;
                });
}

PairOutcome AnaglyphMaker::SplitOrThrow(const PairFiles &files,
                                        const std::string &leftOut,
                                        const std::string &rightOut,
                                        MemoryReservation &memory) {
  for (const std::string *out : {&leftOut, &rightOut})
    if (PairOutcome refused = RefuseOutput(*out, files);
        refused.outcome != Outcome::kOk)
      return refused;
  if (SameFile(leftOut, rightOut) || leftOut == rightOut)
    return Failed(Outcome::kCannotCreate, QuotedName(rightOut),
                  "the two eyes cannot be written to one file");
  OpenedEye left;
  OpenedEye right;
  PairMemory needs;
  PairOutcome made = Open(
      files,
      [&](const EyeFiles &eyes, PairMemory &memoryNeeds) {
        return PlanSplit(eyes, leftOut, rightOut, memoryNeeds);
      },
      memory, needs, left, right);
  if (made.outcome != Outcome::kOk)
    return made;
  const struct {
    const OpenedEye &eye;
    const std::string &path;
  } outputs[] = {{left, leftOut}, {right, rightOut}};
  for (const auto &output : outputs) {
    SaveSettings save = settings.save;
    save.format = FormatOfName(output.path).value_or(OutputFormat::kTga);
    const SaveResult saved = SaveFile(
        output.path, KnownEyeSize(*output.eye.rows, save),
        [&](ByteSink &sink) { return WriteEye(*output.eye.rows, save, sink); });
    if (saved.outcome != Outcome::kOk) {
      PairOutcome failed = SaveFailure(saved, output.path);
      failed.warnings = std::move(made.warnings);
      return failed;
    }
  }
  return made;
}
