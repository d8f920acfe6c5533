#include "batch/batchoptions.h"

#include "batch/batchstatus.h"
#include "batch/writertable.h"
#include "image/outcome.h"
#include "platform/quotedname.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr const char *kUsage =
    "Usage: tandem-batch [options] LEFT RIGHT OUT\n"
    "       tandem-batch [options] STEREO OUT\n"
    "       tandem-batch [options] --dir IN OUTDIR\n"
    "       tandem-batch [options] --split STEREO LEFT.tga RIGHT.tga\n"
    "       tandem-batch [options] --split LEFT RIGHT LEFT.tga RIGHT.tga\n"
    "       tandem-batch [options] --split STEREO | LEFT RIGHT OUT.mpo\n"
    "       tandem-batch [options] --auto-only LEFT RIGHT | STEREO\n"
    "\n"
    "Makes the red/cyan anaglyph of a stereo pair: two pictures LEFT and\n"
    "RIGHT (TGA, JPEG or PNG, each told by its first bytes), or one STEREO\n"
    "file holding both eyes (MPO, or a side-by-side JPS). OUT is written as\n"
    "its extension says: .tga (byte for byte the file that \"Save 3d \"\n"
    "writes in Tandem), .png, .jpg or .jpeg, or as the two eyes themselves:\n"
    ".mpo (a stereo MPO file, left eye first) or .jps (side by side, the\n"
    "right eye on the left half); a wiggle as .webp or .gif; - writes it to\n"
    "the standard output in the --format given. With --dir, makes\n"
    "OUTDIR/NAME_3D.EXT for every NAME_L.EXT and NAME_R.EXT, NAME.mpo and\n"
    "NAME.jps in IN (the letter and the extensions in any case), several\n"
    "pairs at once. --split writes the two eyes as files the window loads,\n"
    "lined up as the options say, or into one .mpo or .jps file.\n"
    "Long options may be shortened to any unambiguous start (--col).\n"
    "\n"
    "Options:\n"
    "  --dx N              shift the left picture N pixels right (left if < "
    "0)\n"
    "  --dy N              shift the left picture N pixels down (up if < 0)\n"
    "  --points LX,LY RX,RY\n"
    "                      shift so that the left picture's point LX,LY lands\n"
    "                      on the right picture's RX,RY, as \"Adjust\" does\n"
    "  --brightness B      add B (-50 to 50) to every channel\n"
    "  --method M          how the eyes make the anaglyph: gray (the window's\n"
    "                      monochrome, the default), color (its coloured),\n"
    "                      half (half-colour, good for photos), dubois (least\n"
    "                      squares) or optimized (red from the left eye's\n"
    "                      green and blue)\n"
    "  --colored           the same as --method color\n"
    "  --glasses G         red-cyan (the default), green-magenta or\n"
    "                      amber-blue: the glasses the anaglyph is for, the\n"
    "                      left eye's colour first (for gray, color, half\n"
    "                      and dubois)\n"
    "  --layout L          anaglyph (the default), sbs (left | right), cross\n"
    "                      (right | left), over-under (left above right),\n"
    "                      sbs-half or over-under-half (each eye squeezed to\n"
    "                      half, for 3-D TVs), rows or columns (interleaved,\n"
    "                      the left eye on the even ones, for passive 3-D\n"
    "                      monitors) or wiggle (an animation of the eyes in\n"
    "                      turn, still at the stereo window: .webp, .gif)\n"
    "  --frames N          the wiggle's distinct frames, 2 to 30 (default 2:\n"
    "                      the eyes alone); the N - 2 in-betweens are each\n"
    "                      the nearer eye moved by its share of the shift,\n"
    "                      shown forth and back\n"
    "  --fps F             the wiggle's frames a second, 0.01 to 50 (default\n"
    "                      7)\n"
    "  --swap              the eyes are the other way round: LEFT holds the\n"
    "                      right eye\n"
    "  --auto              align the eyes: correct the left picture's "
    "vertical\n"
    "                      offset, rotation and size, and shift it to put the\n"
    "                      nearest part of the scene at the screen's plane\n"
    "  --auto=vertical     correct the vertical offset only, keeping --dx\n"
    "  --auto=keystone     --auto, and the vertical keystone of toed-in or\n"
    "                      tilted shots\n"
    "  --auto=rig          with --dir, one correction for all the folder's\n"
    "                      pairs, as a fixed rig's cameras need\n"
    "  --window W          with --auto, where the nearest part of the scene\n"
    "                      stands: nearest (at the screen, the default), N\n"
    "                      pixels or N% of the width behind it, or keep (the\n"
    "                      horizontal shift --dx gives)\n"
    "  --auto-only         print what --auto finds on the standard output;\n"
    "                      write no picture\n"
    "  --report R          text (the default) or json: one JSON object a\n"
    "                      pair on the standard output, every figure of it\n"
    "  --jobs N            with --dir, make at most N pairs at once\n"
    "                      (default: one per core)\n"
    "  --verbose           with --dir, name the files it passes over\n"
    "  --format F          tga, png, jpeg, mpo, jps, webp or gif: the format\n"
    "                      of - and of the files --dir makes (default: - is\n"
    "                      tga; with --dir, each pair's own kind, JPEG for\n"
    "                      JPEG, MPO and JPS)\n"
    "  --quality Q         JPEG or WebP quality, 1 to 100 (default 92)\n"
    "  --lossless          write a WebP wiggle without loss\n"
    "  --subsampling S     JPEG colour resolution: 444 (full, the default),\n"
    "                      422 (half as wide) or 420 (half as wide and high)\n"
    "  --jps-parallel      a JPS file, read or written, holds the left eye on\n"
    "                      its left half (by default the right eye is there,\n"
    "                      cross-eyed)\n"
    "  --strip             write no EXIF block or colour profile (a JPEG, PNG\n"
    "                      or WebP file keeps the left eye's by default)\n"
    "  -h, --help          print this text\n"
    "  --version           print the version and the licence\n"
    "\n"
    "Exit status:\n";

// The long options, by their full names; a value follows as the next
// argument or after "=".
// clang-format off
constexpr std::string_view kLongOptions[] = {
  "--auto", "--auto-only", "--brightness", "--colored", "--dir", "--dx",
  "--dy", "--format", "--glasses", "--help", "--jobs", "--jps-parallel",
  "--layout",
  "--fps", "--frames", "--lossless",
  "--method", "--points", "--quality", "--report", "--split", "--strip",
  "--subsampling", "--swap", "--verbose", "--version", "--window",
};
// clang-format on

// The actions, as sets in the table below.
enum ActionBit : unsigned {
  kOneBit = 1,
  kFolderBit = 2,
  kSplitBit = 4,
  kAutoOnlyBit = 8,
};

// Where an option changes what is made: the actions that use it, and
// whether it needs the anaglyph layout or a JPEG file to write. An option
// given elsewhere is refused rather than silently ignored.
struct Reach {
  std::string_view option;
  unsigned actions;
  bool anaglyphOnly;
  bool jpegOnly;
};

// clang-format off
constexpr Reach kReach[] = {
  // option           actions                              anaglyph  JPEG
  {"--method",        kOneBit | kFolderBit,                true,     false},
  {"--colored",       kOneBit | kFolderBit,                true,     false},
  {"--glasses",       kOneBit | kFolderBit,                true,     false},
  {"--brightness",    kOneBit | kFolderBit,                false,    false},
  {"--layout",        kOneBit | kFolderBit,                false,    false},
  {"--format",        kOneBit | kFolderBit | kSplitBit,    false,    false},
  {"--quality",       kOneBit | kFolderBit | kSplitBit,    false,    true},
  {"--subsampling",   kOneBit | kFolderBit | kSplitBit,    false,    true},
  {"--strip",         kOneBit | kFolderBit | kSplitBit,    false,    false},
  {"--jobs",          kFolderBit,                          false,    false},
  {"--verbose",       kFolderBit,                          false,    false},
  {"--frames",        kOneBit | kFolderBit,                false,    false},
  {"--fps",           kOneBit | kFolderBit,                false,    false},
  {"--lossless",      kOneBit | kFolderBit,                false,    false},
};

// The options that change nothing but a wiggle.
constexpr std::string_view kWiggleOptions[] = {"--frames", "--fps"};
// clang-format on

constexpr std::int64_t kIntLow = std::numeric_limits<int>::min();
constexpr std::int64_t kIntHigh = std::numeric_limits<int>::max();

// A whole decimal number within [low, high], with or without its sign.
bool ParseNumber(std::string_view text, std::int64_t low, std::int64_t high,
                 std::int64_t &value) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-')
    text.remove_prefix(1);
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

// A number of frames a second, fractional or whole, from 0.01 (what a GIF
// file's delay holds) to 50 (the shortest delay viewers keep to).
bool ParseRate(std::string_view text, double &rate) {
  const char *end = text.data() + text.size();
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !(value >= 0.01 && value <= 50))
    return false;
  rate = value;
  return true;
}

// "X,Y" with two 32-bit numbers.
bool ParsePoint(std::string_view text, std::int64_t &x, std::int64_t &y) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos)
    return false;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  return ParseNumber(text.substr(0, comma), kLow, kHigh, x) &&
         ParseNumber(text.substr(comma + 1), kLow, kHigh, y);
}

// An argument as a message shows it: in quotes, or quoted for the shell when
// it holds control characters, which must not reach the terminal.
std::string Shown(std::string_view text) {
  const std::string quoted = QuotedName(text);
  return quoted == text ? "'" + quoted + "'" : quoted;
}

std::string StatusLine(int status, const char *meaning) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", status);
  return std::string(number) + "  " + meaning + "\n";
}

// The full name of a long option given as `typed`, which may be any start
// of one that no other shares; empty, with the problem, otherwise.
std::string_view FullName(std::string_view typed, std::string &problem) {
  std::vector<std::string_view> candidates;
  for (const std::string_view name : kLongOptions) {
    if (typed.size() <= 2)
      break;
    if (name == typed)
      return name;
    if (name.substr(0, typed.size()) == typed)
      candidates.push_back(name);
  }
  if (candidates.size() == 1)
    return candidates[0];
  if (candidates.empty()) {
    problem = std::string("unknown option ") + Shown(typed);
    return {};
  }
  problem =
      std::string("option ") + Shown(typed) + " is ambiguous; it could be";
  for (const std::string_view name : candidates) {
    problem += ' ';
    problem += Shown(name);
  }
  return {};
}

unsigned BitOf(BatchOptions::Action action) {
  switch (action) {
  case BatchOptions::Action::kMakeFolder:
    return kFolderBit;
  case BatchOptions::Action::kSplit:
    return kSplitBit;
  case BatchOptions::Action::kAutoOnly:
    return kAutoOnlyBit;
  default:
    return kOneBit;
  }
}

} // namespace

// The arguments after the program's name, one option at a time. An option
// "--name=value" gives its value in the same argument.
class ArgumentList {
public:
  ArgumentList(int argc, char **argv) : argc(argc), argv(argv) {}

  bool Next() {
    if (++at >= argc)
      return false;
    const std::string_view arg = argv[at];
    name = arg;
    hasInline = false;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInline = true;
    }
    return true;
  }
  std::string_view Current() const { return argv[at]; }
  // Another argument than the current one, when there is one.
  std::string_view Other() const { return argv[at == 1 ? 2 : 1]; }
  int Count() const { return argc - 1; }
  std::string_view Name() const { return name; }
  // The option is known by its full name from here on.
  void SetName(std::string_view full) { name = full; }
  bool HasInlineValue() const { return hasInline; }

  // The option's value: its inline one, or the next argument.
  bool TakeValue(std::string_view &value) {
    if (hasInline) {
      value = inlineValue;
      hasInline = false;
      return true;
    }
    if (at + 1 >= argc)
      return false;
    value = argv[++at];
    return true;
  }

  // Empty when the option's value is a whole number within [low, high].
  std::string TakeNumber(std::int64_t low, std::int64_t high,
                         std::int64_t &value) {
    std::string_view text;
    if (!TakeValue(text))
      return std::string(name) + " needs a value";
    if (!ParseNumber(text, low, high, value))
      return std::string(name) + ": not a number from " + std::to_string(low) +
             " to " + std::to_string(high) + ": " + Shown(text);
    return {};
  }

private:
  int argc;
  char **argv;
  int at = 0;
  std::string_view name;
  std::string_view inlineValue;
  bool hasInline = false;
};

std::string BatchUsage() {
  std::string usage = kUsage;
  usage += StatusLine(kBatchOk, "every anaglyph was made");
  usage += StatusLine(kBatchSomePairsFailed,
                      "with --dir, at least one pair failed (the summary "
                      "names each)");
  usage += StatusLine(kBatchUsage, "a bad option or a missing argument");
  for (const OutcomeInfo *info = BeginFailures(); info != EndFailures(); ++info)
    if (info->batchMeaning)
      usage += StatusLine(info->batchStatus, info->batchMeaning);
  return usage;
}

std::string BatchVersion() {
  return "tandem-batch (Lumivex) " LUMIVEX_VERSION "\n"
         "Copyright (c) the Lumivex developers\n"
         "MIT licence: free to use, copy, change and share, with no warranty; "
         "see LICENSE.\n";
}

std::string BatchOptions::Parse(int argc, char **argv) {
  ArgumentList arguments(argc, argv);
  bool optionsEnded = false;
  while (arguments.Next()) {
    const std::string_view arg = arguments.Current();
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arguments.Name() != "-h") {
      std::string problem;
      if (arg[1] != '-')
        return "unknown option " + Shown(arg);
      const std::string_view full = FullName(arguments.Name(), problem);
      if (full.empty())
        return problem;
      arguments.SetName(full);
    }
    if (std::string problem = ParseOption(arguments); !problem.empty())
      return problem;
    if (arguments.HasInlineValue())
      return Shown(arguments.Name()) + " takes no value";
    given.push_back(arguments.Name());
    if (action == Action::kHelp || action == Action::kVersion) {
      if (arguments.Count() > 1)
        return std::string(arguments.Name()) +
               " takes no other argument: " + Shown(arguments.Other());
      return {};
    }
  }
  if (shifted && byPoints)
    return "--points and --dx/--dy cannot be given together";
  if (colored && methodGiven && method != AnaglyphMethod::kColor)
    return "--colored and --method cannot be given together";
  if (colored)
    method = AnaglyphMethod::kColor;
  if (autoOnly && !autoAlign)
    autoAlign = AutoAlignMode::kFull;
  if (windowGiven && (!autoAlign || autoAlign == AutoAlignMode::kVertical))
    return "--window needs --auto, --auto=keystone or --auto=rig";
  if (autoAlign && autoAlign != AutoAlignMode::kVertical && shifted &&
      window.kind != WindowChoice::Kind::kKeep)
    return "--auto finds the shift itself: give --dx and --dy without it, "
           "or with --auto=vertical or --window keep";
  if (rig && !folder)
    return "--auto=rig fits one correction to the pairs of a folder: give it "
           "with --dir";
  if (autoAlign && byPoints)
    return "--auto and --points cannot be given together";
  if (autoOnly && (folder || split))
    return "--auto-only makes no files: give it LEFT RIGHT or STEREO alone";
  if (folder && split)
    return "--dir and --split cannot be given together";
  action = folder     ? Action::kMakeFolder
           : split    ? Action::kSplit
           : autoOnly ? Action::kAutoOnly
                      : Action::kMakeOne;
  if (std::string problem = CheckPaths(); !problem.empty())
    return problem;
  if (std::string problem = CheckOutputNames(); !problem.empty())
    return problem;
  return CheckReach();
}

OutputFormat BatchOptions::FormatFor(const std::string &path) const {
  if (path != "-")
    if (const std::optional<OutputFormat> named = FormatOfName(path))
      return *named;
  return format.value_or(OutputFormat::kTga);
}

std::size_t BatchOptions::InputCount() const {
  switch (action) {
  case Action::kMakeOne:
    return paths.size() - 1;
  case Action::kSplit:
    return paths.size() - SplitOutputs();
  case Action::kAutoOnly:
    return paths.size();
  default:
    return 0;
  }
}

std::string BatchOptions::ParseOption(ArgumentList &arguments) {
  const std::string_view name = arguments.Name();
  std::int64_t value = 0;
  std::string problem;
  if (name == "-h" || name == "--help") {
    action = Action::kHelp;
  } else if (name == "--version") {
    action = Action::kVersion;
  } else if (name == "--dir") {
    folder = true;
  } else if (name == "--split") {
    split = true;
  } else if (name == "--jps-parallel") {
    jpsParallel = true;
  } else if (name == "--verbose") {
    verbose = true;
  } else if (name == "--strip") {
    strip = true;
  } else if (name == "--quality") {
    problem = arguments.TakeNumber(1, 100, value);
    quality = static_cast<int>(value);
  } else if (name == "--subsampling") {
    std::string_view text;
    if (!arguments.TakeValue(text))
      return "--subsampling needs a value: 444, 422 or 420";
    const std::optional<ChromaSubsampling> named = ChromaSubsamplingNamed(text);
    if (!named)
      return "--subsampling: not 444, 422 or 420: " + Shown(text);
    subsampling = *named;
  } else if (name == "--format") {
    std::string_view text;
    if (!arguments.TakeValue(text))
      return "--format needs a value: " + FormatNames();
    format = FormatNamed(text);
    if (!format)
      return "--format: not " + FormatNames() + ": " + Shown(text);
  } else if (name == "--report") {
    std::string_view text;
    if (!arguments.TakeValue(text))
      return "--report needs a value: text or json";
    if (text != "text" && text != "json")
      return "--report: not text or json: " + Shown(text);
    report = text == "json" ? ReportStyle::kJson : ReportStyle::kText;
  } else if (name == "--colored") {
    colored = true;
  } else if (name == "--swap") {
    swap = true;
  } else if (name == "--auto-only") {
    autoOnly = true;
  } else if (name == "--auto") {
    std::string_view mode = "full";
    if (arguments.HasInlineValue())
      arguments.TakeValue(mode);
    if (mode != "full" && mode != "vertical" && mode != "keystone" &&
        mode != "rig")
      return "--auto takes no value but =vertical, =keystone or =rig: " +
             Shown(mode);
    autoAlign = mode == "vertical"   ? AutoAlignMode::kVertical
                : mode == "keystone" ? AutoAlignMode::kKeystone
                                     : AutoAlignMode::kFull;
    rig = mode == "rig";
  } else if (name == "--window") {
    problem = ParseWindow(arguments);
  } else if (name == "--method" || name == "--layout" || name == "--glasses") {
    problem = ParseChoice(arguments);
  } else if (name == "--dx" || name == "--dy") {
    problem = arguments.TakeNumber(kIntLow, kIntHigh, value);
    (name == "--dx" ? dx : dy) = static_cast<int>(value);
    shifted = true;
  } else if (name == "--frames") {
    if (problem = arguments.TakeNumber(2, kMostFrames, value); !problem.empty())
      return problem;
    frames = static_cast<int>(value);
  } else if (name == "--fps") {
    std::string_view text;
    if (!arguments.TakeValue(text))
      return "--fps needs a value";
    if (!ParseRate(text, fps))
      return "--fps: not a number of frames a second from 0.01 to 50: " +
             Shown(text);
  } else if (name == "--lossless") {
    lossless = true;
  } else if (name == "--brightness") {
    problem = arguments.TakeNumber(-50, 50, value);
    brightness = static_cast<int>(value);
  } else if (name == "--jobs") {
    problem = arguments.TakeNumber(1, 1024, value);
    jobs = static_cast<int>(value);
  } else if (name == "--points") {
    problem = ParsePoints(arguments);
  }
  return problem;
}
std::string BatchOptions::ParsePoints(ArgumentList &arguments) {
  std::string_view left;
  std::string_view right;
  if (arguments.HasInlineValue() || !arguments.TakeValue(left) ||
      !arguments.TakeValue(right))
    return "--points needs two points: --points LX,LY RX,RY";
  std::int64_t lx, ly, rx, ry;
  if (!ParsePoint(left, lx, ly) || !ParsePoint(right, rx, ry))
    return "--points: not a point X,Y: " + Shown(left) + " " + Shown(right);
  // The shift that makes the two points coincide: right minus left.
  const std::int64_t shiftX = rx - lx;
  const std::int64_t shiftY = ry - ly;
  if (shiftX < kIntLow || shiftX > kIntHigh || shiftY < kIntLow ||
      shiftY > kIntHigh)
    return "--points: the shift is out of range";
  dx = static_cast<int>(shiftX);
  dy = static_cast<int>(shiftY);
  byPoints = true;
  return {};
}

std::string BatchOptions::ParseChoice(ArgumentList &arguments) {
  const std::string option(arguments.Name());
  std::string_view text;
  if (!arguments.TakeValue(text))
    return option + " needs a value";
  if (option == "--method") {
    const std::optional<AnaglyphMethod> named = AnaglyphMethodNamed(text);
    if (!named)
      return "--method: not gray, color, half, dubois or optimized: " +
             Shown(text);
    method = *named;
    methodGiven = true;
    return {};
  }
  if (option == "--glasses") {
    const std::optional<Glasses> named = GlassesNamed(text);
    if (!named)
      return "--glasses: not red-cyan, green-magenta or amber-blue: " +
             Shown(text);
    glasses = *named;
    return {};
  }
  const std::optional<StereoLayout> named = StereoLayoutNamed(text);
  if (!named)
    return "--layout: not " + StereoLayoutNames() + ": " + Shown(text);
  layout = *named;
  return {};
}

std::string BatchOptions::ParseWindow(ArgumentList &arguments) {
  std::string_view text;
  if (!arguments.TakeValue(text))
    return "--window needs a value: nearest, N, N% or keep";
  windowGiven = true;
  if (text == "nearest") {
    window = {WindowChoice::Kind::kNearest, 0};
    return {};
  }
  if (text == "keep") {
    window = {WindowChoice::Kind::kKeep, 0};
    return {};
  }
  const bool share = !text.empty() && text.back() == '%';
  const std::string_view number =
      share ? text.substr(0, text.size() - 1) : text;
  double value = 0;
  const char *end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (number.empty() || error != std::errc() || stop != end ||
      !(std::abs(value) <= (share ? 50 : 100000)))
    return "--window: not nearest, keep, a number of pixels (at most 100000) "
           "or a share of the width (at most 50%): " +
           Shown(text);
  window = share ? WindowChoice{WindowChoice::Kind::kWidthShare, value / 100}
                 : WindowChoice{WindowChoice::Kind::kPixels, value};
  return {};
}

std::string BatchOptions::CheckPaths() const {
  // The fewest and the most paths each action takes; --auto-only takes the
  // eyes alone.
  const std::size_t splitOutputs = split ? SplitOutputs() : 0;
  const std::size_t fewest = folder     ? 2
                             : split    ? 1 + splitOutputs
                             : autoOnly ? 1
                                        : 2;
  const std::size_t most = folder     ? 2
                           : split    ? 2 + splitOutputs
                           : autoOnly ? 2
                                      : 3;
  if (paths.size() < fewest)
    return folder              ? "--dir needs IN and OUTDIR"
           : splitOutputs == 1 ? "--split needs STEREO or LEFT RIGHT before " +
                                     Shown(paths.back())
           : split ? "--split needs STEREO LEFT RIGHT, or LEFT RIGHT and "
                     "the two files to write"
                   : "missing LEFT, RIGHT or OUT (or STEREO OUT)";
  if (paths.size() > most)
    return "too many arguments: " + Shown(paths[most]);
  if (folder && std::find(paths.begin(), paths.end(), "-") != paths.end())
    return "--dir takes two folders, not -";
  const auto last = paths.begin() + static_cast<long>(InputCount());
  if (std::find(paths.begin(), last, "-") != last)
    return "- cannot be read as a picture (the standard input is not read): "
           "give the picture's file name";
  return {};
}

// Every file to be written must say by its name what it is, so that a
// picture is never written in one format under the name of another.
std::string BatchOptions::CheckOutputNames() const {
  if (folder || autoOnly)
    return {};
  const std::size_t outputs = split ? SplitOutputs() : 1;
  for (std::size_t i = paths.size() - outputs; i < paths.size(); ++i) {
    const std::string &out = paths[i];
    if (out == "-") {
      if (split)
        return "--split writes files, not the standard output";
      continue;
    }
    const std::optional<OutputFormat> named = FormatOfName(out);
    if (!named)
      return Shown(out) + ": not a " + ExtensionNames() +
             " name (or - for the standard output)";
    if (format && *format != *named)
      return "--format does not match the name " + Shown(out);
    if (outputs == 2 && WriterOf(*named).ownLayout)
      return Shown(out) + ": " + NameWithArticle(*named) +
             " file holds both eyes: give it as --split's one output";
  }
  return {};
}

std::string BatchOptions::CheckReach() const {
  const unsigned actionBit = BitOf(action);
  for (const std::string_view option : given)
    for (const Reach &reach : kReach) {
      if (reach.option != option)
        continue;
      const std::string name(option);
      if (!(reach.actions & actionBit))
        return reach.actions == kFolderBit
                   ? name + " has no effect without --dir"
               : split ? name + " has no effect with --split, which writes "
                                "the eyes, not an anaglyph"
                       : name + " has no effect with --auto-only, which "
                                "writes no picture";
      if (reach.anaglyphOnly && layout != StereoLayout::kAnaglyph)
        return name + " has no effect with --layout " +
               StereoLayoutName(layout) + ": each eye keeps its own colours";
      if (reach.anaglyphOnly)
        if (const std::string eyes = EyesWritten(); !eyes.empty())
          return name + " has no effect on " + eyes +
                 ", made of the two eyes, not an anaglyph";
      if (std::find(std::begin(kWiggleOptions), std::end(kWiggleOptions),
                    option) != std::end(kWiggleOptions) &&
          layout != StereoLayout::kWiggle)
        return name + " has no effect without --layout wiggle";
      if (option == "--lossless")
        if (const std::string none = NotWrittenIn({OutputFormat::kWebp});
            !none.empty())
          return name + " has no effect on " + none + ": it is for WebP files";
      if (option == "--quality" && lossless)
        return name + " has no effect with --lossless";
      if (!reach.jpegOnly)
        continue;
      // The quality of a lossy WebP file too.
      if (option == "--quality") {
        if (const std::string none =
                NotWrittenIn({OutputFormat::kJpeg, OutputFormat::kMpo,
                              OutputFormat::kJps, OutputFormat::kWebp});
            !none.empty())
          return name + " has no effect on " + none +
                 ": it is for JPEG and WebP files";
      } else if (const std::string none =
                     NotWrittenIn({OutputFormat::kJpeg, OutputFormat::kMpo,
                                   OutputFormat::kJps});
                 !none.empty()) {
        return name + " has no effect on " + none + ": it is for JPEG files";
      }
    }
  if (report == ReportStyle::kJson && action == Action::kMakeOne &&
      paths.back() == "-")
    return "--report json and OUT - cannot both use the standard output";
  return {};
}

std::string BatchOptions::NotWrittenIn(EnumSet<OutputFormat> formats) const {
  if (action == Action::kMakeFolder) {
    // Without --format, each pair's own kind, JPEG for the JPEG files.
    if (formats.Has(format.value_or(OutputFormat::kJpeg)))
      return {};
    if (!format)
      return "the files --dir makes without --format";
    return std::string("the ") + WriterOf(*format).name +
           " files --format asks for";
  }
  const std::size_t outputs = split ? SplitOutputs() : 1;
  std::string named;
  for (std::size_t i = paths.size() - outputs; i < paths.size(); ++i) {
    const OutputFormat written = FormatFor(paths[i]);
    if (formats.Has(written))
      return {};
    named += (named.empty() ? "" : " and ") +
             (paths[i] == "-" ? std::string("the standard output")
                              : Shown(paths[i])) +
             ", " + NameWithArticle(written) + " file";
  }
  return named;
}

std::size_t BatchOptions::SplitOutputs() const {
  // Four paths are two eyes and their two files.
  if (!paths.empty() && paths.size() < 4 && paths.back() != "-")
    if (const std::optional<OutputFormat> named = FormatOfName(paths.back()))
      if (WriterOf(*named).ownLayout)
        return 1;
  return 2;
}

std::string BatchOptions::EyesWritten() const {
  if (action == Action::kMakeFolder) {
    if (!format || !WriterOf(*format).ownLayout)
      return {};
    return std::string("the ") + WriterOf(*format).name +
           " files --format asks for";
  }
  if (action != Action::kMakeOne)
    return {};
  const std::string &out = paths.back();
  const WriterInfo &writer = WriterOf(FormatFor(out));
  if (!writer.ownLayout)
    return {};
  return (out == "-" ? std::string("the standard output") : Shown(out)) + ", " +
         NameWithArticle(writer.format) + " file";
}
