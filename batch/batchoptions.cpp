#include "batch/batchoptions.h"

#include "batch/batchstatus.h"
#include "image/outcome.h"
#include "platform/quotedname.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

constexpr const char *kUsage =
    "Usage: tandem-batch [options] LEFT RIGHT OUT\n"
    "       tandem-batch [options] --dir IN OUTDIR\n"
    "\n"
    "Makes the red/cyan anaglyph of a stereo pair of uncompressed 24-bit TGA\n"
    "pictures, byte for byte the file that \"Save 3d \" writes in Tandem.\n"
    "With --dir, makes OUTDIR/NAME_3D.tga for every NAME_L.tga and NAME_R.tga\n"
    "in IN (either letter in either case), several pairs at once.\n"
    "\n"
    "Options:\n"
    "  --dx N              shift the left picture N pixels right (left if < "
    "0)\n"
    "  --dy N              shift the left picture N pixels down (up if < 0)\n"
    "  --points LX,LY RX,RY\n"
    "                      shift so that the left picture's point LX,LY lands\n"
    "                      on the right picture's RX,RY, as \"Adjust\" does\n"
    "  --brightness B      add B (-50 to 50) to every channel\n"
    "  --colored           a coloured anaglyph instead of a monochrome one\n"
    "  --jobs N            with --dir, make at most N pairs at once\n"
    "                      (default: one per core)\n"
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
  return "  " + std::to_string(status) + "  " + meaning + "\n";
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
  action = folder ? Action::kMakeFolder : Action::kMakeOne;
  return CheckPaths();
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
  } else if (name == "--colored") {
    colored = true;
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

std::string BatchOptions::CheckPaths() const {
  const std::size_t wanted = folder ? 2 : 3;
  if (paths.size() < wanted)
    return folder ? "--dir needs IN and OUTDIR" : "missing LEFT, RIGHT or OUT";
  if (paths.size() > wanted)
    return "too many arguments: " + Shown(paths[wanted]);
  return {};
}
