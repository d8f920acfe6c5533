#include "batch/batchoptions.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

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
    "Exit status:\n"
    "  0  every anaglyph was made\n"
    "  1  with --dir, at least one pair failed (the summary names each)\n"
    "  2  a bad option or a missing argument\n"
    "  3  a file or folder cannot be opened\n"
    "  4  a picture is not uncompressed true colour\n"
    "  5  a picture is not 24 bits per pixel\n"
    "  6  a picture's size is not supported\n"
    "  7  the two pictures differ in size\n"
    "  8  the anaglyph file cannot be created\n"
    "  9  writing the anaglyph failed, or the shift leaves no overlap\n";

// A whole decimal number within [low, high].
bool ParseNumber(std::string_view text, std::int64_t low, std::int64_t high,
                 std::int64_t &value) {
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

} // namespace

const char *BatchUsage() { return kUsage; }

std::string BatchOptions::Parse(int argc, char **argv) {
  constexpr std::int64_t kIntLow = std::numeric_limits<int>::min();
  constexpr std::int64_t kIntHigh = std::numeric_limits<int>::max();
  bool folder = false;
  bool shifted = false;
  bool byPoints = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" gives its value in the same argument.
    std::string_view name = arg;
    std::string_view inlineValue;
    bool hasInline = false;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
      hasInline = true;
    }
    const auto takeValue = [&](std::string_view &value) {
      if (hasInline) {
        value = inlineValue;
        hasInline = false;
        return true;
      }
      if (i + 1 >= argc)
        return false;
      value = argv[++i];
      return true;
    };
    const auto number = [&](std::int64_t low, std::int64_t high,
                            std::int64_t &value) -> std::string {
      std::string_view text;
      if (!takeValue(text))
        return std::string(name) + " needs a value";
      if (!ParseNumber(text, low, high, value))
        return std::string(name) + ": not a number from " +
               std::to_string(low) + " to " + std::to_string(high) + ": '" +
               std::string(text) + "'";
      return {};
    };

    std::string problem;
    std::int64_t value = 0;
    if (name == "-h" || name == "--help") {
      action = Action::kHelp;
      return {};
    }
    if (name == "--version") {
      action = Action::kVersion;
      return {};
    }
    if (name == "--dir") {
      folder = true;
    } else if (name == "--colored") {
      colored = true;
    } else if (name == "--dx" || name == "--dy") {
      problem = number(kIntLow, kIntHigh, value);
      (name == "--dx" ? dx : dy) = static_cast<int>(value);
      shifted = true;
    } else if (name == "--brightness") {
      problem = number(-50, 50, value);
      brightness = static_cast<int>(value);
    } else if (name == "--jobs") {
      problem = number(1, 1024, value);
      jobs = static_cast<int>(value);
    } else if (name == "--points") {
      std::string_view left;
      std::string_view right;
      if (hasInline || !takeValue(left) || !takeValue(right))
        return "--points needs two points: --points LX,LY RX,RY";
      std::int64_t lx, ly, rx, ry;
      if (!ParsePoint(left, lx, ly) || !ParsePoint(right, rx, ry))
        return "--points: not a point X,Y: '" + std::string(left) + "' '" +
               std::string(right) + "'";
      // The shift that makes the two points coincide: right minus left.
      const std::int64_t shiftX = rx - lx;
      const std::int64_t shiftY = ry - ly;
      if (shiftX < kIntLow || shiftX > kIntHigh || shiftY < kIntLow ||
          shiftY > kIntHigh)
        return "--points: the shift is out of range";
      dx = static_cast<int>(shiftX);
      dy = static_cast<int>(shiftY);
      byPoints = true;
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
    if (!problem.empty())
      return problem;
    if (hasInline)
      return std::string(name) + " takes no value";
  }

  if (shifted && byPoints)
    return "--points and --dx/--dy cannot be given together";
  action = folder ? Action::kMakeFolder : Action::kMakeOne;
  const std::size_t wanted = folder ? 2 : 3;
  if (paths.size() < wanted)
    return folder ? "--dir needs IN and OUTDIR" : "missing LEFT, RIGHT or OUT";
  if (paths.size() > wanted)
    return "too many arguments: '" + paths[wanted] + "'";
  return {};
}
