#ifndef BATCH_ANAGLYPHMAKER_H
#define BATCH_ANAGLYPHMAKER_H

#include "anaglyph/anaglyphmethod.h"
#include "batch/align/autoalignment.h"
#include "batch/align/rigcorrection.h"
#include "batch/anaglyphpipeline.h"
#include "batch/formats/stereodecoder.h"
#include "batch/picturesaver.h"
#include "image/outcome.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class EyeFiles;
class MemoryBudget;
class MemoryReservation;
class PairMemory;
struct OpenedEye;

// The settings of every anaglyph a run makes.
struct AnaglyphSettings {
  int dx = 0;
  int dy = 0;
  int brightness = 0;
  AnaglyphMethod method = AnaglyphMethod::kGray;
  Glasses glasses = Glasses::kRedCyan;
  StereoLayout layout = StereoLayout::kAnaglyph;
  bool swap = false;
  std::optional<AutoAlignMode> autoAlign;
  WindowChoice window;
  // A fixed rig's one correction for every pair, found from all of them.
  std::optional<RigCorrection> rig;
  // Find the alignment and report it; make no file.
  bool autoOnly = false;
  JpsOrder jpsOrder = JpsOrder::kCrossEyed;
  SaveSettings save;
};

// The files of one anaglyph: LEFT and RIGHT, or one STEREO file holding both.
struct PairFiles {
  std::string left;
  std::string right;
  std::string stereo;
};

// What the automatic alignment found for a pair and what was done with it.
struct AlignmentFacts {
  AutoAlignMode mode = AutoAlignMode::kFull;
  // Found with a fixed rig's one correction.
  bool rig = false;
  PairAlignment found;
  AppliedAlignment applied;
  // The size of the eyes.
  int width = 0;
  int height = 0;
};

// What making one anaglyph came to.
struct PairOutcome {
  Outcome outcome = Outcome::kOk;
  // The file or files the failure concerns; empty on success.
  std::string files;
  // What the batch tool says of the failure, where it can say more than the
  // window's notice.
  std::string detail;
  // What went oddly without stopping the anaglyph.
  std::vector<std::string> warnings;
  // What the automatic alignment found and did, line by line, and in its
  // figures.
  std::vector<std::string> report;
  std::optional<AlignmentFacts> alignment;
  // The seconds that finding the alignment and the whole pair took.
  double alignSeconds = 0;
  double seconds = 0;

  int Status() const { return InfoOf(outcome).batchStatus; }
  // The detail, else the window's notice for the failure; a file that
  // cannot be opened is said to be so.
  std::string Message() const;
};

// A save at `path` that failed, as the tool tells it.
PairOutcome SaveFailure(const SaveResult &saved, const std::string &path);

// Makes anaglyph files the way the window does for "Left Eye", "Right Eye",
// "Zeb 3D" and "Save 3d ", with no display: from pictures of any format the
// batch tool reads, into a file of the format its name asks for, each row
// made straight from the eyes' rows. Before a file is read whole or a
// picture decoded, the most memory the pair takes (from the files' headers)
// is reserved from the budget, waiting while other pairs hold it; without a
// budget, from the memory free when the pair is begun. A pair that needs
// more than the whole budget fails, naming what does not fit.
class AnaglyphMaker {
public:
  explicit AnaglyphMaker(const AnaglyphSettings &settings,
                         MemoryBudget *budget = nullptr)
      : settings(settings), budget(budget) {}

  // OUT "-" is the standard output. With `later`, a file written in full is
  // left there to be committed by the caller, and the outcome is the one of
  // a commit that succeeds.
  PairOutcome Make(const PairFiles &files, const std::string &outPath,
                   PendingCommit *later = nullptr);
  // Writes the two eyes to leftOut and rightOut, each in the format its name
  // asks for: as TGA files, ones the window loads the right way up. With a
  // shift or the automatic alignment, the eyes are lined up as the anaglyph
  // would be: the left one corrected, both cut to the part they share, so
  // that the window makes that anaglyph with no shift of its own.
  PairOutcome Split(const PairFiles &files, const std::string &leftOut,
                    const std::string &rightOut);
  // Opens the two eyes and matches them, for a correction of several pairs.
  PairOutcome Match(const PairFiles &files, PairMatches &matches);

private:
  // What the eyes are to be made into, told from the files' headers before
  // they are decoded: a refusal, or kOk with the memory it takes added.
  using Planner =
      std::function<PairOutcome(const EyeFiles &eyes, PairMemory &memory)>;

  PairOutcome MakeOrThrow(const PairFiles &files, const std::string &outPath,
                          PendingCommit *later, MemoryReservation &memory);
  PairOutcome SplitOrThrow(const PairFiles &files, const std::string &leftOut,
                           const std::string &rightOut,
                           MemoryReservation &memory);
  // Opens both eyes with the pair's memory reserved, as `plan` reckons it
  // in `needs`; a failure, or kOk with the eyes ready.
  // With `stream`, JPEG eyes that can be are decoded as their rows are asked
  // for.
  PairOutcome Open(const PairFiles &files, const Planner &plan,
                   MemoryReservation &memory, PairMemory &needs,
                   OpenedEye &left, OpenedEye &right, bool stream = false);
  // Reads the files whole with all that the pair takes reserved.
  PairOutcome ReadWithin(EyeFiles &eyes, const PairFiles &files,
                         const Planner &plan, MemoryReservation &memory,
                         PairMemory &needs);
  // The writer of `outPath` takes eyes decoded as their rows are asked for;
  // those are opened so for it, and for the alignment, which matches copies
  // the decoder reduces.
  bool WritesStreamed(const std::string &outPath) const;
  bool StreamsEyes(const std::string &outPath) const;
  // The layout of what is written: the one asked for, or the one the
  // output's writer puts the eyes in itself (an MPO's, a JPS's).
  StereoLayout Layout() const;
  PairOutcome PlanAnaglyph(const EyeFiles &eyes, const std::string &outPath,
                           PairMemory &needs) const;
  PairOutcome PlanSplit(const EyeFiles &eyes, const std::string &leftOut,
                        const std::string &rightOut, PairMemory &needs) const;
  // What finding the alignment of the eyes takes.
  void AddAlignmentNeeds(const EyeFiles &eyes, PairMemory &needs) const;
  // Finds the alignment of the two eyes and applies it: the shift and the
  // crop to use, and the left eye replaced by its warped picture where it
  // must be. An eye whose file turns out damaged fails `made`.
  void Align(OpenedEye &left, const OpenedEye &right, int &dx, int &dy,
             std::optional<CropRect> &crop, PairOutcome &made);
  // Writes the anaglyph of the eyes, shifted by dx and dy and cropped, at
  // `outPath`; an eye decoded as it is written fails it if its file is
  // damaged.
  PairOutcome Write(OpenedEye &left, OpenedEye &right, int dx, int dy,
                    const std::optional<CropRect> &crop,
                    const std::string &outPath, PendingCommit *later);
  // Writes the wiggle of the eyes, lined up as Write's anaglyph is.
  PairOutcome WriteWiggleFile(OpenedEye &left, OpenedEye &right, int dx, int dy,
                              const std::optional<CropRect> &crop,
                              const std::string &outPath, PendingCommit *later);
  // Decodes whole the eyes that were to be decoded as their rows are asked
  // for: a failure when a file is damaged.
  PairOutcome DecodeStreamed(OpenedEye &left, OpenedEye &right);
  // Runs `make` with the pair's memory reserved from the budget (or from
  // what is free now, without one); a failed allocation is the pair's
  // `shortage`.
  PairOutcome
  Within(const PairFiles &files, const char *shortage,
         const std::function<PairOutcome(MemoryReservation &)> &make);

  AnaglyphSettings settings;
  MemoryBudget *budget;
};

#endif
