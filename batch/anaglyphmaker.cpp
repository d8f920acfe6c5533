#include "batch/anaglyphmaker.h"

#include "batch/align/alignmentfinder.h"
#include "batch/align/warpedeyerows.h"
#include "batch/anaglyphpipeline.h"
#include "batch/eyefiles.h"
#include "batch/filechecks.h"
#include "batch/memorybudget.h"
#include "platform/quotedname.h"

#include <new>
#include <sstream>
#include <utility>

namespace {

constexpr const char *kStandardOutput = "-";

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

// A refusal with the decoder's own words says them; one without, such as a
// TGA file's, gives the window's notice.
PairOutcome OpenFailure(const DecodeStatus &status, const std::string &path) {
  if (status.result == Outcome::kCannotOpen)
    return Failed(status.result, QuotedName(path), WhyNotReadable(path));
  if (status.reason.empty())
    return Failed(status.result, QuotedName(path));
  return Failed(status.result, QuotedName(path), status.Message());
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

void AnaglyphMaker::ReleaseMemory() {
  if (budget && held > 0)
    budget->Release(held);
  held = 0;
}

PairOutcome AnaglyphMaker::Make(const PairFiles &files,
                                const std::string &outPath,
                                PendingCommit *later) {
  PairOutcome made;
  try {
    made = MakeOrThrow(files, outPath, later);
  } catch (const std::bad_alloc &) {
    made = Failed(Outcome::kSizeNotSupported,
                  files.stereo.empty() ? BothNames(files.left, files.right)
                                       : QuotedName(files.stereo),
                  "not enough memory to make this anaglyph now");
  }
  ReleaseMemory();
  return made;
}

PairOutcome AnaglyphMaker::Split(const PairFiles &files,
                                 const std::string &leftOut,
                                 const std::string &rightOut) {
  PairOutcome made;
  try {
    made = SplitOrThrow(files, leftOut, rightOut);
  } catch (const std::bad_alloc &) {
    made = Failed(Outcome::kSizeNotSupported,
                  files.stereo.empty() ? BothNames(files.left, files.right)
                                       : QuotedName(files.stereo),
                  "not enough memory to split this pair now");
  }
  ReleaseMemory();
  return made;
}

PairOutcome AnaglyphMaker::Open(const PairFiles &files, OpenedEye &left,
                                OpenedEye &right) {
  if (!files.stereo.empty()) {
    const DecodeStatus status = OpenStereoEyes(files.stereo, settings.jpsOrder,
                                               left, right, budget, &held);
    if (!status.Ok())
      return OpenFailure(status, files.stereo);
  } else {
    // The window's order: left, then right.
    const EyesStatus status =
        OpenEyes(files.left, files.right, left, right, budget, &held);
    if (!status.left.Ok())
      return OpenFailure(status.left, files.left);
    if (!status.right.Ok())
      return OpenFailure(status.right, files.right);
  }
  if (left.rows->Width() != right.rows->Width() ||
      left.rows->Height() != right.rows->Height())
    return Failed(Outcome::kSizesDiffer,
                  files.stereo.empty() ? BothNames(files.left, files.right)
                                       : QuotedName(files.stereo));
  if (settings.swap)
    std::swap(left, right);
  PairOutcome opened;
  if (left.cutShort)
    opened.warnings.push_back(ShortFileWarning(files.left));
  if (right.cutShort)
    opened.warnings.push_back(ShortFileWarning(files.right));
  return opened;
}

PairOutcome AnaglyphMaker::MakeOrThrow(const PairFiles &files,
                                       const std::string &outPath,
                                       PendingCommit *later) {
  if (!settings.autoOnly)
    if (PairOutcome refused = RefuseOutput(outPath, files);
        refused.outcome != Outcome::kOk)
      return refused;
  OpenedEye left;
  OpenedEye right;
  PairOutcome made = Open(files, left, right);
  if (made.outcome != Outcome::kOk)
    return made;

  int dx = settings.dx;
  int dy = settings.dy;
  std::optional<CropRect> crop;
  if (settings.autoAlign)
    Align(left, right, dx, dy, crop, made);
  if (settings.autoOnly)
    return made;

  const AnaglyphComposer composer{RowFunctionFor(settings.method), dx, dy,
                                  settings.brightness};
  const AnaglyphPipeline pipeline(*left.rows, *right.rows, composer,
                                  settings.layout, crop);
  const SaveResult saved = SaveFile(
      outPath, KnownAnaglyphSize(pipeline, settings.save),
      [&](ByteSink &sink) {
        return WriteAnaglyph(pipeline, right.header, settings.save, sink);
      },
      later);
  if (saved.outcome != Outcome::kOk) {
    PairOutcome failed = SaveFailure(saved, outPath);
    failed.warnings = std::move(made.warnings);
    return failed;
  }
  return made;
}

void AnaglyphMaker::Align(OpenedEye &left, const OpenedEye &right, int &dx,
                          int &dy, std::optional<CropRect> &crop,
                          PairOutcome &made) {
  const int width = right.rows->Width();
  const int height = right.rows->Height();
  AlignmentRequest request;
  request.terms = *settings.autoAlign == AutoAlignMode::kKeystone
                      ? ModelTerms::kKeystone
                      : ModelTerms::kSimilarity;
  request.threads = settings.save.threads;
  if (settings.rig)
    request.given = settings.rig->fit.model;
  const PairAlignment found = FindAlignment(*left.rows, *right.rows, request);
  AppliedAlignment applied =
      ApplyAlignment(found, *settings.autoAlign, settings.window, settings.dx,
                     settings.dy, width, height);
  if (applied.warpLeft && !settings.autoOnly) {
    try {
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
}

PairOutcome AnaglyphMaker::Match(const PairFiles &files, PairMatches &matches) {
  PairOutcome made;
  try {
    OpenedEye left;
    OpenedEye right;
    made = Open(files, left, right);
    if (made.outcome == Outcome::kOk) {
      AlignmentRequest request;
      request.threads = settings.save.threads;
      matches = MatchPair(*left.rows, *right.rows, request);
    }
  } catch (const std::bad_alloc &) {
    matches.failure = AlignmentFailure::kNoMemory;
  }
  ReleaseMemory();
  return made;
}

PairOutcome AnaglyphMaker::SplitOrThrow(const PairFiles &files,
                                        const std::string &leftOut,
                                        const std::string &rightOut) {
  for (const std::string *out : {&leftOut, &rightOut})
    if (PairOutcome refused = RefuseOutput(*out, files);
        refused.outcome != Outcome::kOk)
      return refused;
  if (SameFile(leftOut, rightOut) || leftOut == rightOut)
    return Failed(Outcome::kCannotCreate, QuotedName(rightOut),
                  "the two eyes cannot be written to one file");
  OpenedEye left;
  OpenedEye right;
  PairOutcome made = Open(files, left, right);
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
