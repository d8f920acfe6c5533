#ifndef BATCH_BATCHOPTIONS_H
#define BATCH_BATCHOPTIONS_H

#include "anaglyph/anaglyphmethod.h"
#include "batch/align/autoalignment.h"
#include "batch/enumset.h"
#include "batch/formats/chromasubsampling.h"
#include "batch/outputformat.h"
#include "batch/reportstyle.h"
#include "batch/stereolayout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ArgumentList;

// What the command line asks for.
struct BatchOptions {
  enum class Action {
    kMakeOne,
    kMakeFolder,
    kSplit,
    kAutoOnly,
    kHelp,
    kVersion
  };

  Action action = Action::kMakeOne;
  int dx = 0;
  int dy = 0;
  int brightness = 0;
  AnaglyphMethod method = AnaglyphMethod::kGray;
  Glasses glasses = Glasses::kRedCyan;
  StereoLayout layout = StereoLayout::kAnaglyph;
  // The eyes exchanged: the left file holds the right eye.
  bool swap = false;
  // Automatic alignment, and whether to only report it.
  std::optional<AutoAlignMode> autoAlign;
  bool autoOnly = false;
  // With --dir, one correction for all the folder's pairs.
  bool rig = false;
  WindowChoice window;
  // 0: one per core.
  int jobs = 0;
  // What --format names: the format of "-" and of every file --dir makes.
  std::optional<OutputFormat> format;
  int quality = 92;
  ChromaSubsampling subsampling = ChromaSubsampling::k444;
  // A JPS file's left half holds the left eye, not the right.
  bool jpsParallel = false;
  ReportStyle report = ReportStyle::kText;
  // With --dir, the files it passes over are named.
  bool verbose = false;
  // Leave the camera's metadata out of the files written.
  bool strip = false;
  // A wiggle's distinct frames, shown `fps` a second; a WebP one lossless.
  int frames = 2;
  double fps = 7;
  bool lossless = false;
  // [STEREO | LEFT RIGHT] OUT; IN OUTDIR with --dir; STEREO LEFT RIGHT or
  // LEFT RIGHT LEFT-OUT RIGHT-OUT with --split; LEFT RIGHT or STEREO with
  // --auto-only.
  std::vector<std::string> paths;

  // The format of the file at `path`: by its extension, or --format's (TGA
  // by default) for "-".
  OutputFormat FormatFor(const std::string &path) const;
  // How many of the paths are pictures to read (the rest are written).
  std::size_t InputCount() const;
  // What --split writes: one file, when the last of at most three paths
  // names a format that holds both eyes (.mpo, .jps), else the two eyes'
  // files.
  std::size_t SplitOutputs() const;

  // Empty when the arguments are sound; otherwise what is wrong with them,
  // in one line.
  std::string Parse(int argc, char **argv);

private:
  // Takes the option the list stands on, with its values.
  std::string ParseOption(ArgumentList &arguments);
  std::string ParsePoints(ArgumentList &arguments);
  std::string ParseChoice(ArgumentList &arguments);
  std::string ParseWindow(ArgumentList &arguments);
  std::string CheckPaths() const;
  std::string CheckOutputNames() const;
  // Every option given must change what this run makes.
  std::string CheckReach() const;
  // Empty when a file in one of `formats` may be written; else the files
  // that are not.
  std::string NotWrittenIn(EnumSet<OutputFormat> formats) const;
  // Empty unless the file made holds the two eyes as they are, not an
  // anaglyph; else that file, as a message names it.
  std::string EyesWritten() const;

  bool folder = false;
  bool split = false;
  bool shifted = false;
  bool byPoints = false;
  bool methodGiven = false;
  bool colored = false;
  bool windowGiven = false;
  // The options given, by their full names, in their order.
  std::vector<std::string_view> given;
};

// The most distinct frames a wiggle may have.
constexpr int kMostFrames = 30;

// The --help text.
std::string BatchUsage();
// The --version text.
std::string BatchVersion();

#endif
