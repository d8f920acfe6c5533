#include "batch/anaglyphmaker.h"

#include "batch/align/alignmentfinder.h"
#include "batch/align/warpedeyerows.h"
#include "batch/anaglyphpipeline.h"
#include "batch/decodedeyerows.h"
#include "batch/eyefiles.h"
#include "batch/filechecks.h"
#include "batch/formats/bothatonce.h"
#include "batch/linedupeye.h"
#include "batch/memorybudget.h"
#include "batch/memoryreservation.h"
#include "batch/pairmemory.h"
#include "batch/reducedalignment.h"
#include "batch/streamedjpegeye.h"
#include "batch/wiggleframes.h"
#include "batch/writertable.h"
#include "platform/atomicfile.h"
#include "platform/pixelmemory.h"
#include "platform/quotedname.h"

#include <algorithm>
#include <chrono>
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

// A failure after the eyes were opened keeps what was found of them.
PairOutcome WithFindings(PairOutcome failed, PairOutcome &made) {
  failed.warnings = std::move(made.warnings);
  failed.report = std::move(made.report);
  failed.alignment = std::move(made.alignment);
  failed.alignSeconds = made.alignSeconds;
  return failed;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Whether the files written in `save` carry the eyes' metadata: not with
// --strip, and never in TGA, which has no place for it.
bool KeepsMetadata(const SaveSettings &save) {
  return !save.strip && WriterOf(save.format).keepsMetadata;
}

StreamedJpegEye *StreamedOf(const OpenedEye &eye) {
  return dynamic_cast<StreamedJpegEye *>(eye.rows.get());
}

// A refusal for want of memory leaves the pair unaligned; any other means a
// damaged file.
bool ShortOfMemory(const DecodeStatus &status) {
  return status.result == Outcome::kSizeNotSupported;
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
  if (saved.detail.empty() && saved.error != 0)
    return Failed(saved.outcome, QuotedName(path),
                  NoticeWithReason(saved.outcome, SystemMessage(saved.error)));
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
  const auto start = std::chrono::steady_clock::now();
  PairOutcome made =
      Within(files, "not enough memory to make this anaglyph now",
             [&](MemoryReservation &memory) {
               return MakeOrThrow(files, outPath, later, memory);
             });
  made.seconds = SecondsSince(start);
  return made;
}

PairOutcome AnaglyphMaker::Split(const PairFiles &files,
                                 const std::string &leftOut,
                                 const std::string &rightOut) {
  const auto start = std::chrono::steady_clock::now();
  PairOutcome made =
      Within(files, "not enough memory to split this pair now",
             [&](MemoryReservation &memory) {
               return SplitOrThrow(files, leftOut, rightOut, memory);
             });
  made.seconds = SecondsSince(start);
  return made;
}

PairOutcome AnaglyphMaker::Open(const PairFiles &files, const Planner &plan,
                                MemoryReservation &memory, PairMemory &needs,
                                OpenedEye &left, OpenedEye &right,
                                bool stream) {
  EyeFiles eyes;
  eyes.StreamJpeg(stream);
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
  const ColourMatching colours{settings.method == AnaglyphMethod::kDubois,
                               settings.save.threads};
  if (PairOutcome failed = EyesFailure(eyes.Open(left, right, colours), files);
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
  for (const OpenedEye *eye : {&left, &right})
    opened.warnings.insert(opened.warnings.end(), eye->warnings.begin(),
                           eye->warnings.end());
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
  const char *shortage = "not enough memory to line up these pictures now";
  if (eyes.Streamed(0) && eyes.Streamed(1)) {
    // Both eyes' reduced copies, decoded at once (a progressive picture's
    // decoder holds its coefficients at full size), and the alignment's
    // working copies; then the left eye decoded whole and warped by rows.
    const std::uint64_t eyeBytes =
        3 * std::uint64_t(eye.width) * std::uint64_t(eye.height);
    const int reduction = AlignmentReduction(eye.width, eye.height);
    const int width = (eye.width + reduction - 1) / reduction;
    const int height = (eye.height + reduction - 1) / reduction;
    const std::uint64_t reduced =
        2 * 3 * std::uint64_t(width) * std::uint64_t(height) +
        eyes.WholeBytes(0) + eyes.WholeBytes(1) - 2 * eyeBytes;
    const std::uint64_t warp = std::max(eyes.WholeBytes(0), eyes.WholeBytes(1));
    needs.Add(PairMemory::kMaking,
              std::max(reduced + AlignmentWorkBytes(width, height), warp),
              eyes.Names(), shortage);
    return;
  }
  // A lone eye decoded as it is read is decoded whole; then the alignment's
  // reduced working copies, and the window of rows the warp of a left eye
  // read by rows makes its rows from.
  for (int side = 0; side < 2; ++side)
    if (eyes.Streamed(side))
      needs.Add(PairMemory::kMaking, eyes.WholeBytes(side), eyes.Names(),
                shortage);
  const std::uint64_t warp =
      eyes.Decoded(0) && eyes.Decoded(1)
          ? 0
          : WarpWindowBytes(eye.width, eye.height, settings.save.threads);
  needs.Add(PairMemory::kMaking,
            std::max(AlignmentWorkBytes(eye.width, eye.height), warp),
            eyes.Names(), shortage);
}

bool AnaglyphMaker::WritesStreamed(const std::string &outPath) const {
  // A file damaged past its first rows fails the pair only once some of the
  // anaglyph is written: not on the standard output, which cannot take
  // them back.
  return EncodesJpeg(settings.save.format) && outPath != kStandardOutput;
}

StereoLayout AnaglyphMaker::Layout() const {
  return LayoutWritten(settings.save.format, settings.layout,
                       settings.jpsOrder);
}

bool AnaglyphMaker::StreamsEyes(const std::string &outPath) const {
  return settings.autoAlign || (!settings.autoOnly && WritesStreamed(outPath));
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
  // Eyes streamed for the alignment alone are decoded whole for a writer
  // that does not take them so.
  if (!WritesStreamed(outPath))
    for (int side = 0; side < 2; ++side)
      if (eyes.Streamed(side))
        needs.Add(PairMemory::kMaking, eyes.WholeBytes(side), eyes.Names(),
                  "not enough memory to make this anaglyph now");
  // The alignment only makes the overlap smaller than the eyes; its own
  // shift is checked once it is found.
  const bool shifted = !settings.autoAlign;
  const LayoutSize laid =
      SizeOfLayout(eye.width, eye.height, shifted ? settings.dx : 0,
                   shifted ? settings.dy : 0, Layout());
  if (laid.columns == 0)
    return {};
  if (const SaveResult refused =
          CheckPictureSize(settings.save.format, laid.columns, laid.rows);
      refused.outcome != Outcome::kOk)
    return SaveFailure(refused, outPath);
  // Encoded as the rows are made, beside the eyes.
  const std::uint64_t encoderBytes =
      EncoderBytes(settings.save, laid.columns, laid.rows);
  needs.Add(PairMemory::kMaking, encoderBytes, QuotedName(outPath),
            "not enough memory to encode a " +
                SizeText(laid.columns, laid.rows) + " picture now");
  // The standard output cannot take back the MP index written before the
  // pictures' sizes are known: the file is made in memory first, which a
  // JPEG file's pixels do not outgrow.
  if (outPath == kStandardOutput && WriterOf(settings.save.format).pictures > 1)
    needs.Add(PairMemory::kMaking,
              3 * std::uint64_t(laid.columns) * std::uint64_t(laid.rows),
              QuotedName(outPath),
              "not enough memory to hold a " +
                  SizeText(laid.columns, laid.rows) + " file now");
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
      memory, needs, left, right, StreamsEyes(outPath));
  if (made.outcome != Outcome::kOk)
    return made;

  int dx = settings.dx;
  int dy = settings.dy;
  std::optional<CropRect> crop;
  if (settings.autoAlign) {
    // The finder reads the eyes' rows in any order; eyes decoded as they are
    // read are matched only both together, on copies the decoder reduces.
    if (!StreamedOf(left) || !StreamedOf(right))
      if (PairOutcome failed = DecodeStreamed(left, right);
          failed.outcome != Outcome::kOk)
        return failed;
    Align(left, right, dx, dy, crop, made);
  }
  if (settings.autoOnly || made.outcome != Outcome::kOk)
    return made;
  if (!WritesStreamed(outPath))
    if (PairOutcome failed = DecodeStreamed(left, right);
        failed.outcome != Outcome::kOk)
      return WithFindings(failed, made);
  if (KeepsMetadata(settings.save))
    if (std::string warning = ExifWarning(left); !warning.empty())
      made.warnings.push_back(std::move(warning));

  PairOutcome written = Write(left, right, dx, dy, crop, outPath, later);
  if (written.outcome != Outcome::kOk)
    return WithFindings(written, made);
  return made;
}

PairOutcome AnaglyphMaker::Write(OpenedEye &left, OpenedEye &right, int dx,
                                 int dy, const std::optional<CropRect> &crop,
                                 const std::string &outPath,
                                 PendingCommit *later) {
  if (settings.layout == StereoLayout::kWiggle)
    return WriteWiggleFile(left, right, dx, dy, crop, outPath, later);
  const AnaglyphComposer composer{
      RowFunctionFor(settings.method, settings.glasses), dx, dy,
      settings.brightness};
  const AnaglyphPipeline pipeline(*left.rows, *right.rows, composer, Layout(),
                                  crop);
  SaveSettings save = settings.save;
  // The anaglyph is in sRGB once either eye was converted to it; each
  // picture of a file of several is told its own size.
  if (KeepsMetadata(save) && pipeline.Overlaps())
    save.metadata = EmbeddedFor(
        left, left.convertedToSrgb || right.convertedToSrgb, pipeline.Columns(),
        pipeline.Rows() / WriterOf(save.format).pictures);
  // The file written is kept only once every streamed eye has been decoded
  // to its end without a fault, the left eye's checked first.
  PairOutcome damaged;
  const SaveResult saved = SaveFile(
      outPath, KnownAnaglyphSize(pipeline, save),
      [&](ByteSink &sink) {
        const SaveResult written =
            WriteAnaglyph(pipeline, right.header, save, sink);
        for (OpenedEye *eye : {&left, &right})
          if (StreamedJpegEye *streamed = StreamedOf(*eye))
            if (const DecodeStatus status = streamed->Finish(); !status.Ok()) {
              damaged = OpenFailure(status, eye->path);
              return SaveResult{status.result, {}};
            }
        return written;
      },
      later);
  if (damaged.outcome != Outcome::kOk)
    return damaged;
  if (saved.outcome != Outcome::kOk)
    return SaveFailure(saved, outPath);
  return {};
}

PairOutcome AnaglyphMaker::WriteWiggleFile(OpenedEye &left, OpenedEye &right,
                                           int dx, int dy,
                                           const std::optional<CropRect> &crop,
                                           const std::string &outPath,
                                           PendingCommit *later) {
  const WiggleFrames frames(*left.rows, *right.rows, dx, dy, crop,
                            settings.brightness, settings.save.frames);
  SaveSettings save = settings.save;
  if (KeepsMetadata(save) && frames.Overlaps())
    save.metadata =
        EmbeddedFor(left, left.convertedToSrgb || right.convertedToSrgb,
                    frames.Width(), frames.Height());
  const SaveResult saved = SaveFile(
      outPath, AtomicFileWriter::kUnknownSize,
      [&](ByteSink &sink) { return WriteWiggle(frames, save, sink); }, later);
  if (saved.outcome != Outcome::kOk)
    return SaveFailure(saved, outPath);
  return {};
}

PairOutcome AnaglyphMaker::DecodeStreamed(OpenedEye &left, OpenedEye &right) {
  OpenedEye *eyes[2] = {&left, &right};
  DecodedPicture pictures[2];
  DecodeStatus status[2];
  const auto decode = [&](int side) {
    if (const StreamedJpegEye *streamed = StreamedOf(*eyes[side]))
      status[side] = streamed->DecodeWhole(pictures[side]);
  };
  RunBoth(
      true, [&] { decode(0); }, [&] { decode(1); });
  for (int side = 0; side < 2; ++side) {
    if (!status[side].Ok())
      return OpenFailure(status[side], eyes[side]->path);
    if (StreamedOf(*eyes[side]))
      eyes[side]->rows =
          std::make_unique<DecodedEyeRows>(std::move(pictures[side]));
  }
  return {};
}

void AnaglyphMaker::Align(OpenedEye &left, const OpenedEye &right, int &dx,
                          int &dy, std::optional<CropRect> &crop,
                          PairOutcome &made) {
  const auto start = std::chrono::steady_clock::now();
  const int width = right.rows->Width();
  const int height = right.rows->Height();
  AlignmentRequest request;
  request.terms = *settings.autoAlign == AutoAlignMode::kKeystone
                      ? ModelTerms::kKeystone
                      : ModelTerms::kSimilarity;
  request.threads = settings.save.threads;
  if (settings.rig)
    request.given = settings.rig->fit.model;
  PairAlignment found;
  StreamedJpegEye *const leftStream = StreamedOf(left);
  if (const StreamedJpegEye *rightStream = StreamedOf(right);
      leftStream && rightStream) {
    // Eyes decoded as they are read are matched on copies the decoder
    // reduces, both decoded at once.
    const int reduction = AlignmentReduction(width, height);
    DecodedPicture copies[2];
    DecodeStatus copied[2];
    RunBoth(
        true,
        [&] { copied[0] = leftStream->DecodeReduced(reduction, copies[0]); },
        [&] { copied[1] = rightStream->DecodeReduced(reduction, copies[1]); });
    const OpenedEye *eyes[2] = {&left, &right};
    for (int side = 0; side < 2; ++side)
      if (!copied[side].Ok() && !ShortOfMemory(copied[side])) {
        made = OpenFailure(copied[side], eyes[side]->path);
        return;
      }
    found.failure = AlignmentFailure::kNoMemory;
    if (copied[0].Ok() && copied[1].Ok())
      found = AtFullSize(FindAlignment(DecodedEyeRows(std::move(copies[0])),
                                       DecodedEyeRows(std::move(copies[1])),
                                       request),
                         reduction);
  } else {
    found = FindAlignment(*left.rows, *right.rows, request);
  }
  AppliedAlignment applied =
      ApplyAlignment(found, *settings.autoAlign, settings.window, settings.dx,
                     settings.dy, width, height);
  if (applied.warpLeft && !settings.autoOnly) {
    try {
      // The warp takes the rows of a streamed left eye in any order: it is
      // decoded whole first.
      if (leftStream) {
        DecodedPicture whole;
        if (const DecodeStatus decoded = leftStream->DecodeWhole(whole);
            !decoded.Ok()) {
          if (!ShortOfMemory(decoded)) {
            made = OpenFailure(decoded, left.path);
            return;
          }
          throw std::bad_alloc();
        }
        left.rows = std::make_unique<DecodedEyeRows>(std::move(whole));
      }
      left.rows = std::make_unique<WarpedEyeRows>(left.rows, applied.warp,
                                                  settings.save.threads);
      crop = applied.crop;
    } catch (const std::bad_alloc &) {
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
  made.alignment = AlignmentFacts{*settings.autoAlign,
                                  settings.rig.has_value(),
                                  found,
                                  std::move(applied),
                                  width,
                                  height};
  made.alignSeconds = SecondsSince(start);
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
                  AlignmentRequest request;
                  request.threads = settings.save.threads;
                  matches = MatchPair(*left.rows, *right.rows, request);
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
  int dx = settings.dx;
  int dy = settings.dy;
  std::optional<CropRect> crop;
  if (settings.autoAlign)
    Align(left, right, dx, dy, crop, made);
  // The eyes cut to the part of the pair the anaglyph shows.
  const AnaglyphPipeline overUnder(*left.rows, *right.rows,
                                   {RowFunctionFor(settings.method), dx, dy, 0},
                                   StereoLayout::kOverUnder, crop);
  if (!overUnder.Overlaps())
    return WithFindings(
        Failed(Outcome::kWriteFailed, QuotedName(leftOut),
               NoticeWithReason(Outcome::kWriteFailed, kNoOverlap)),
        made);
  const LinedUpEye leftPart(overUnder, true);
  const LinedUpEye rightPart(overUnder, false);
  // Without a shift or a crop, the eyes are written as they are.
  const bool asTheyAre = dx == 0 && dy == 0 && !crop;
  const struct {
    const OpenedEye &opened;
    const EyeRows &eye;
    const std::string &path;
  } outputs[] = {
      {left, asTheyAre ? *left.rows : static_cast<const EyeRows &>(leftPart),
       leftOut},
      {right, asTheyAre ? *right.rows : static_cast<const EyeRows &>(rightPart),
       rightOut}};
  for (const auto &output : outputs) {
    SaveSettings save = settings.save;
    save.format = FormatOfName(output.path).value_or(OutputFormat::kTga);
    if (KeepsMetadata(save)) {
      const OpenedEye &eye = output.opened;
      if (std::string warning = ExifWarning(eye); !warning.empty())
        made.warnings.push_back(std::move(warning));
      save.metadata = EmbeddedFor(eye, eye.convertedToSrgb, output.eye.Width(),
                                  output.eye.Height());
    }
    const SaveResult saved = SaveFile(
        output.path, KnownEyeSize(output.eye, save),
        [&](ByteSink &sink) { return WriteEye(output.eye, save, sink); });
    if (saved.outcome != Outcome::kOk)
      return WithFindings(SaveFailure(saved, output.path), made);
  }
  return made;
}
