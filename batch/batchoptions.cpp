#include "batch/batchoptions.h"

#include "batch/batchstatus.h"
#include "image/outcome.h"
#include "platform/quotedname.h"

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
    "       tandem-batch --split STEREO LEFT.tga RIGHT.tga\n"
    "       tandem-batch --split LEFT RIGHT LEFT.tga RIGHT.tga\n"
    "\n"
    "Makes the red/cyan anaglyph of a stereo pair: two pictures LEFT and\n"
    "RIGHT (TGA, JPEG or PNG, each told by its first bytes), or one STEREO\n"
    "file holding both eyes (MPO, or a side-by-side JPS). OUT is written as\n"
    "its extension says: .tga (byte for byte the file that \"Save 3d \"\n"
    "writes in Tandem), .png, .jpg or .jpeg; - writes it to the standard\n"
    "output in the --format given. With --dir, makes OUTDIR/NAME_3D.tga (or\n"
    "the --format's extension) for every NAME_L.EXT and NAME_R.EXT, NAME.mpo\n"
    "and NAME.jps in IN (the letter and the extensions in any case), several\n"
    "pairs at once. --split writes the two eyes as files the window loads.\n"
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
    "                      half (half-colour), dubois (least squares), or\n"
    "                      optimized (red from the left eye's green and blue)\n"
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
    "                      monitors)\n"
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
    "  --auto-only         print what --auto finds; write no picture\n"
    "  --jobs N            with --dir, make at most N pairs at once\n"
    "                      (default: one per core)\n"
    "  --format F          tga, png or jpeg: the format of - and of the files\n"
    "                      --dir makes (default tga)\n"
    "  --quality Q         JPEG quality, 1 to 100 (default 92)\n"
    "  --subsampling S     JPEG colour resolution: 444 (full, the default),\n"
    "                      422 (half as wide) or 420 (half as wide and high)\n"
    "  --jps-parallel      a JPS file holds the left eye on its left half\n"
    "                      (by default the right eye is there, cross-eyed)\n"
    "  -h, --help          print this text\n"
    "  --version           print the version\n"
    "\n"
    "Exit status:\n";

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
  std::string_view Name() const { return name; }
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
    if (std::string problem = ParseOption(arguments); !problem.empty())
      return problem;
    if (arguments.HasInlineValue())
      return Shown(arguments.Name()) + " takes no value";
    if (action == Action::kHelp || action == Action::kVersion)
      return {};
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
  action = folder  ? Action::kMakeFolder
           : split ? Action::kSplit
                   : Action::kMakeOne;
  if (std::string problem = CheckPaths(); !problem.empty())
    return problem;
  return CheckOutputNames();
}

OutputFormat BatchOptions::FormatFor(const std::string &path) const {
  if (path != "-")
    if (const std::optional<OutputFormat> named = FormatOfName(path))
      return *named;
  return format.value_or(OutputFormat::kTga);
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
  } else if (name == "--brightness") {
    problem = arguments.TakeNumber(-50, 50, value);
    brightness = static_cast<int>(value);
  } else if (name == "--jobs") {
    problem = arguments.TakeNumber(1, 1024, value);
    jobs = static_cast<int>(value);
  } else if (name == "--points") {
    problem = ParsePoints(arguments);
  } else {
    problem = "unknown option " + Shown(arguments.Current());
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
  const std::size_t fewest = folder ? 2 : split ? 3 : autoOnly ? 1 : 2;
  const std::size_t most = folder ? 2 : split ? 4 : autoOnly ? 2 : 3;
  if (paths.size() < fewest)
    return folder  ? "--dir needs IN and OUTDIR"
           : split ? "--split needs STEREO LEFT RIGHT, or LEFT RIGHT and "
                     "the two files to write"
                   : "missing LEFT, RIGHT or OUT (or STEREO OUT)";
  if (paths.size() > most)
    return "too many arguments: " + Shown(paths[most]);
  return {};
}

// Every file to be written must say by its name what it is, so that a
// picture is never written in one format under the name of another.
std::string BatchOptions::CheckOutputNames() const {
  if (folder || autoOnly)
    return {};
  const std::size_t outputs = split ? 2 : 1;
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
  }
  return {};
}
