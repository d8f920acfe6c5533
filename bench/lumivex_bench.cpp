// Times the window's load, load, compose and save on a large generated
// stereo pair, each round in fresh processes, against a plain C reference
// that does the same work straight on the file bytes, against FFmpeg's
// stereo3d filter on the same pair and, when given, against an older build
// of this benchmark. Every figure is a median over rounds, with its spread,
// and every ratio is taken round by round, so that the shared machine's
// drift hits all alike. Each output is checked against the reference's.

#include "anaglyph/alignsettings.h"
#include "bench/benchsupport.h"
#include "platform/usableprocessors.h"
#include "tests/support/procstatus.h"
#include "tests/support/tgafile.h"
#include "tests/support/tgafixture.h"
#include "view/tandemcanvaspane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The size ShowPane gives the pane, and the one the opening line of the report prints; it has no
// bearing on the size of the pictures.
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;
constexpr std::size_t kTgaHead = TgaFile::kHeaderBytes;

// Ends the process with status 1 and the message on standard error. Children take the same way out
// as the parent, so a failed run never returns half-filled times to its caller.
[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "lumivex_bench: %s\n", message.c_str());
  std::exit(1);
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- The generated pair ----------------------------------------------------

std::uint32_t Hash(std::int32_t x, std::int32_t y) {
  // The casts come first because scene coordinates can be negative: the right eye's first column
  // is x = -12. Unsigned arithmetic wraps by definition, where the same products on signed ints
  // would overflow.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                    static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  // Shifts and multiplications alternate so that high input bits also reach the low ones.
  // ScenePixel cuts separate bit fields out of the result and needs each of them to look random.
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

std::uint8_t Clamp255(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Gradients that reach both ends of the range (so brightness clamps), soft
// blocks and per-pixel noise; a hash of the scene position keeps the noise
// the same in both eyes.
void ScenePixel(int x, int y, int width, int height, std::uint8_t *bgr) {
  // One hash feeds all three channels from separate fields: bits 0 to 4 for red, 8 to 11 for green
  // and 16 to 19 for blue, so the channels' noise does not move together.
  const std::uint32_t n = Hash(x, y);
  const int noise = static_cast<int>(n & 31) - 16;
  // At width 6000, x = 0 gives -20 plus noise of -16 to 15, which clamps to 0, and x = 5999 gives
  // 299 - 20 = 279 plus noise, which clamps to 255. The max keeps the division defined for a zero
  // width.
  const int red = (x * 300) / std::max(width, 1) - 20 + noise;
  const int green = (y * 300) / std::max(height, 1) - 20 +
                    static_cast<int>((n >> 8) & 15) - 8;
  // Blocks 97 wide and 61 high step through eight levels from 0 to 252; a diagonal ramp adds 0 to
  // 15 and the noise -8 to 7.
  const int blue = ((x / 97 + y / 61) & 7) * 36 + ((x + y) & 63) / 4 +
                   static_cast<int>((n >> 16) & 15) - 8;
  bgr[0] = Clamp255(blue);
  bgr[1] = Clamp255(green);
  bgr[2] = Clamp255(red);
}

// An uncompressed 24-bit file, descriptor 0 (bottom row first), of the scene
// seen from (shiftX, shiftY).
void WriteScene(const std::string &path, int width, int height, int shiftX,
                int shiftY) {
  TgaFixture scene;
  scene.width = width;
  scene.height = height;
  // The shift is added to the position only, while width and height go in unshifted. The gradients
  // are thus tied to the scene, and both eyes get the same colour for the same scene point.
  scene.color = [=](int x, int y) {
    std::uint8_t bgr[3];
    ScenePixel(x + shiftX, y + shiftY, width, height, bgr);
    // Packs the pixel as 0xRRGGBB, though ScenePixel delivers it blue first.
    return static_cast<std::uint32_t>(bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
  };
  if (!scene.Write(path))
    Fail("cannot write " + path);
}

// The right eye sees the scene moved by (-12, +3), so dx 12, dy -3 aligns it.
void WritePair(const std::string &dir, int width, int height) {
  // Right pixel (100, 50) shows scene point (88, 53), and so does left pixel (88, 53). That is the
  // right position minus (12, -3), the rule by which RunReference finds its left sample with the
  // default settings.
  WriteScene(dir + "/left.tga", width, height, 0, 0);
  WriteScene(dir + "/right.tga", width, height, -12, 3);
}

// ---- Files -----------------------------------------------------------------

struct FileBytes {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

// Returns the whole file in a buffer the caller owns, or ends the process. An empty file gives
// size 0 and no error, so callers check the size before they look at a header.
FileBytes ReadWhole(const std::string &path) {
  FileBytes file;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f)
    Fail("cannot open " + path);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // Catches a failed ftell, which returns -1; cast to size_t, that would become an enormous
  // allocation.
  if (size < 0)
    Fail("cannot size " + path);
  file.size = static_cast<std::size_t>(size);
  // Plain new[] leaves the bytes uninitialised. A std::vector would first zero them all, and in
  // RunReference that work would count as reading time.
  file.bytes.reset(new std::uint8_t[file.size]);
  if (std::fread(file.bytes.get(), 1, file.size, f) != file.size)
    Fail("cannot read " + path);
  std::fclose(f);
  return file;
}

// Empty when the two files hold the same bytes, else where they differ.
std::string BytesDiffer(const std::string &a, const std::string &b) {
  // Holds both files in memory at once, which is why RunKind calls for this comparison in a
  // separate process.
  const FileBytes x = ReadWhole(a);
  const FileBytes y = ReadWhole(b);
  const std::size_t common = std::min(x.size, y.size);
  std::size_t at = 0;
  while (at < common && x.bytes[at] == y.bytes[at])
    ++at;
  // Reaching the end of the shorter file is not enough, as one file may be the beginning of the
  // other. For 100 and 120 bytes with equal starts the message names byte 100, the first that only
  // one file has.
  if (at == common && x.size == y.size)
    return "";
  return a + " (" + std::to_string(x.size) + " bytes) and " + b + " (" +
         std::to_string(y.size) + " bytes) first differ at byte " +
         std::to_string(at);
}

// Empty when the two uncompressed 24-bit TGA files show the same picture,
// each with the row order its descriptor gives (bit 5 set: top row first,
// as FFmpeg reads it), else what differs.
std::string PixelsDiffer(const std::string &a, const std::string &b) {
  const FileBytes x = ReadWhole(a);
  const FileBytes y = ReadWhole(b);
  // Width and height from the header, low byte first, or (-1, -1) for a file too short to have
  // one.
  const auto size = [](const FileBytes &f) {
    return f.size < kTgaHead ? std::pair(-1, -1)
                             : std::pair(f.bytes[12] | f.bytes[13] << 8,
                                         f.bytes[14] | f.bytes[15] << 8);
  };
  const int width = size(x).first;
  const int height = size(x).second;
  // Two short files both yield (-1, -1) and would pass as equal in size, so a negative width is
  // refused as well.
  if (size(y) != size(x) || width < 0)
    return a + " and " + b + " differ in size";
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  const auto row = [&](const FileBytes &f,
                       int upright) -> const std::uint8_t * {
    // Byte 0 holds the length of an identification field between header and pixels, so the first
    // row starts after it.
    const std::size_t start = kTgaHead + f.bytes[0];
    const bool topFirst = (f.bytes[17] & 0x20) != 0;
    // Turns a row counted from the top into its place in the file. With 4000 rows stored bottom
    // first, the top row 0 is stored row 3999.
    const std::size_t stored = topFirst ? upright : height - 1 - upright;
    // Checks that the file reaches the end of this row before handing out a pointer; a truncated
    // file gives nullptr, which the loop below reports as a difference.
    if (f.size < start + rowBytes * (stored + 1))
      return nullptr;
    return f.bytes.get() + start + rowBytes * stored;
  };
  for (int r = 0; r < height; ++r) {
    const std::uint8_t *p = row(x, r);
    const std::uint8_t *q = row(y, r);
    // The null tests must stand before memcmp, which needs valid pointers.
    if (!p || !q || std::memcmp(p, q, rowBytes) != 0)
      return a + " and " + b + " differ first in row " + std::to_string(r) +
             " from the top";
  }
  return "";
}

// ---- The plain C reference -------------------------------------------------

int Gray(int red, int green, int blue, int brightness) {
  // Averages the weighted luma with the three channels, then adds the brightness. Red 200, green
  // 100, blue 50 and brightness 10 give luma 124, then (124 + 350) / 4 = 118, then 128. Both
  // divisions truncate, so regrouping the terms can change a result by one and break the
  // byte-for-byte comparison.
  const int luma = (30 * red + 59 * green + 11 * blue) / 100;
  return std::clamp((luma + red + green + blue) / 4 + brightness, 0, 255);
}

// The shift is counted so that the left sample for right pixel (x, y) lies at (x - dx, y - dy).
// The default dx and dy align the pair WritePair makes; if its shift changes, these must change
// with it.
struct Settings {
  int dx = 12;
  int dy = -3;
  int brightness = 10;
  bool colored = false;
};

// Reads both files whole, composes the overlap in one loop, writes the file
// at once and syncs it, as a save does; prints its times.
void RunReference(const std::string &leftPath, const std::string &rightPath,
                  const std::string &outPath, const Settings &s) {
  // The five time stamps cut the run into read, compose, write and sync without gaps, so the four
  // parts add up to the whole.
  const auto t0 = Clock::now();
  const FileBytes left = ReadWhole(leftPath);
  const FileBytes right = ReadWhole(rightPath);
  const auto t1 = Clock::now();

  if (left.size < kTgaHead || right.size < kTgaHead)
    Fail("reference: a file is shorter than its header");
  const std::uint8_t *lh = left.bytes.get();
  const std::uint8_t *rh = right.bytes.get();
  // The views only refer to the bytes that left and right own; nothing is copied.
  const std::string_view leftHeader(reinterpret_cast<const char *>(lh),
                                    kTgaHead);
  const std::string_view rightHeader(reinterpret_cast<const char *>(rh),
                                     kTgaHead);
  const int width = Word(rightHeader, 12);
  const int height = Word(rightHeader, 14);
  if (Word(leftHeader, 12) != width || Word(leftHeader, 14) != height)
    Fail("reference: the pictures differ in size");
  // A count of bytes, not pixels. The cast comes first so that the product is formed in size_t: at
  // 32767 x 32767 it is over three thousand million and would overflow an int.
  const std::size_t pixels = static_cast<std::size_t>(width) * height * 3;
  // The compose loop has no bounds checks of its own and relies on this one, which also counts the
  // identification field at the start of each file.
  if (left.size < kTgaHead + lh[0] + pixels ||
      right.size < kTgaHead + rh[0] + pixels)
    Fail("reference: a file is shorter than its pixels");
  const std::uint8_t *lp = lh + kTgaHead + lh[0];
  const std::uint8_t *rp = rh + kTgaHead + rh[0];
  // The generated pair has descriptor 0, so on the benchmark's own input both flags are false and
  // rows are read bottom first.
  const bool leftTop = lh[17] != 0;
  const bool rightTop = rh[17] != 0;

  const int dx = s.dx;
  const int dy = s.dy;
  const int brightness = s.brightness;
  // The overlap is what both pictures cover once shifted: at 6000 x 4000 with dx 12 and dy -3 it
  // is 5988 x 3997. The shift has to be smaller than the picture on each axis.
  const int columns = width - std::abs(dx);
  const int rows = height - std::abs(dy);
  // The overlap's first column and top row in the right picture, rows counted from the top. With
  // dx 12 the right columns run from 12 to 5999 and the left ones from 0 to 5987; with dy -3 the
  // right rows run from 0 to 3996 and the left ones from 3 to 3999.
  const int x0 = std::max(dx, 0);
  const int y0 = std::max(dy, 0);
  const std::size_t outSize =
      kTgaHead + static_cast<std::size_t>(columns) * rows * 3;
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[outSize]);
  // The output takes the right file's header, descriptor included, so its rows must be written in
  // the right file's order. Only the fields that change are patched below.
  std::memcpy(out.get(), rh, kTgaHead);
  // The identification field is not copied, so its length must be 0, or readers would skip the
  // first pixels.
  out[0] = 0;
  // Sizes are stored low byte first: 5988 is 0x1764, so byte 12 becomes 0x64 and byte 13 becomes
  // 0x17.
  out[12] = static_cast<std::uint8_t>(columns & 0xFF);
  out[13] = static_cast<std::uint8_t>(columns >> 8);
  out[14] = static_cast<std::uint8_t>(rows & 0xFF);
  out[15] = static_cast<std::uint8_t>(rows >> 8);

  // Inside the overlap every anaglyph pixel has a left sample.
  std::uint8_t *o = out.get() + kTgaHead;
  for (int i = 0; i < rows; ++i) {
    // Walks the overlap in the right file's row order. For the default pair the first row written
    // is y = 3996, the overlap's lowest, which meets left row 3999. These are stored row 3 of the
    // right file and stored row 0 of the left.
    const int y = rightTop ? y0 + i : y0 + rows - 1 - i;
    const int ly = y - dy;
    const std::uint8_t *r =
        rp +
        (static_cast<std::size_t>(rightTop ? y : height - 1 - y) * width + x0) *
            3;
    // The left file's row order is applied on its own, so the two inputs may be stored in opposite
    // directions. The column start x0 - dx is 0 for a positive dx and -dx for a negative one, and
    // so never lies before the row.
    const std::uint8_t *l =
        lp + (static_cast<std::size_t>(leftTop ? ly : height - 1 - ly) * width +
              x0 - dx) *
                 3;
    for (int c = 0; c < columns; ++c, o += 3, l += 3, r += 3) {
      // Pixels are stored blue, green, red: blue and green come from the right eye and red from
      // the left, each brightened and clamped separately.
      if (s.colored) {
        o[0] = Clamp255(r[0] + brightness);
        o[1] = Clamp255(r[1] + brightness);
        o[2] = Clamp255(l[2] + brightness);
      } else {
        // A single gray value of the right pixel fills both blue and green. Gray has already
        // clamped it, so the narrowing cast loses nothing.
        const auto cyan =
            static_cast<std::uint8_t>(Gray(r[2], r[1], r[0], brightness));
        o[0] = cyan;
        o[1] = cyan;
        o[2] = static_cast<std::uint8_t>(Gray(l[2], l[1], l[0], brightness));
      }
    }
  }
  const auto t2 = Clock::now();

  FILE *f = std::fopen(outPath.c_str(), "wb");
  // The flush hands the stdio buffer to the kernel inside the write time. Without it the last
  // bytes could still be in the process when fsync runs, and fsync covers only what the kernel
  // has.
  if (!f || std::fwrite(out.get(), 1, outSize, f) != outSize ||
      std::fflush(f) != 0)
    Fail("reference: cannot write " + outPath);
  const auto t3 = Clock::now();
  // The sync has to come before fclose, which ends the use of the descriptor; the time reported as
  // sync therefore includes the close.
  if (fsync(fileno(f)) != 0 || std::fclose(f) != 0)
    Fail("reference: cannot sync " + outPath);
  const auto t4 = Clock::now();
  // RunKind reads this line back with sscanf, searching for the word at its start, so wording and
  // order must change in both places together.
  std::printf("reference read %.2f compose %.2f write %.2f sync %.2f whole "
              "%.2f\n",
              Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t3, t4), Ms(t0, t4));
}

// ---- The window's path -----------------------------------------------------

struct PathTimes {
  // Milliseconds for each step. In RunOurs the whole is the sum of the four steps, not a clock
  // reading around them, so the event handling between steps is left out.
  double loadLeft = 0;
  double loadRight = 0;
  double make = 0;
  double save = 0;
  double whole = 0;
};

// Lets the window finish what comes between two commands: layouts and the
// paints they ask for.
void Settle() { QCoreApplication::processEvents(); }

// The order of calls the main window makes for Load Left, Load Right, Zeb 3D
// and Save; each step is timed from the call to its return, as a user waits
// from accepting the dialog to the status text.
PathTimes RunOurs(TandemCanvasPane &pane, const std::string &leftPath,
                  const std::string &rightPath, const std::string &outPath,
                  const Settings &s) {
  // These are the program's shared settings, not arguments of the pane's calls, so they are filled
  // in before the first step.
  alignSettings.dx = s.dx;
  alignSettings.dy = s.dy;
  alignSettings.brightness = s.brightness;
  alignSettings.colored = s.colored ? 1 : 0;
  PathTimes t;
  // Times one command, adds it to the whole and only then lets the events run, so paints left
  // pending by a command fall into no step's time. A code other than 0 ends the process, and no
  // times are printed for a partial path.
  const auto step = [&](double &slot, const char *what, auto &&call) {
    const auto from = Clock::now();
    const int code = call();
    const auto to = Clock::now();
    if (code != 0)
      Fail(std::string(what) + " returned " + std::to_string(code));
    slot = Ms(from, to);
    t.whole += slot;
    Settle();
  };
  // Both loads go through the same LoadTGA call and differ only in the path and this mode, so the
  // mode must be set before each of them.
  pane.viewMode = kViewLeft;
  step(t.loadLeft, "LoadTGA(left)",
       [&] { return pane.LoadTGA(leftPath.c_str()); });
  pane.viewMode = kViewRight;
  step(t.loadRight, "LoadTGA(right)",
       [&] { return pane.LoadTGA(rightPath.c_str()); });
  pane.viewMode = kViewAnaglyph;
  step(t.make, "Make3D", [&] { return pane.Make3D(); });
  step(t.save, "SaveTGA", [&] { return pane.SaveTGA(outPath.c_str()); });
  return t;
}

// Shows the pane and waits until its view has taken on the real width, so that the timed steps
// start with a laid-out window and not in the middle of its first layout.
void ShowPane(TandemCanvasPane &pane) {
  QWidget *w = pane.Widget();
  w->resize(kViewWidth, kViewHeight);
  w->show();
  QElapsedTimer waited;
  waited.start();
  // Handles events until the drawing area is visible and the view's width is at least 2 and equals
  // the widget's. The limit of 5000 ms keeps a window that never settles from hanging the run.
  while ((!pane.DrawingArea()->isVisible() || pane.viewWidth < 2 ||
          pane.viewWidth != pane.GetWidth()) &&
         waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (pane.viewWidth != pane.GetWidth())
    Fail("the pane's view never took the widget's size");
  Settle();
}

// Set by RunComposeMode when it installs QuietHandler, which passes on to it every message it does
// not drop.
QtMessageHandler previousHandler = nullptr;

// The offscreen platform says, for every window, which window-manager hints
// it ignores, and Qt which runtime folder it falls back to: no news here.
void QuietHandler(QtMsgType type, const QMessageLogContext &context,
                  const QString &message) {
  if (message.startsWith(QStringLiteral("This plugin does not support")) ||
      message.contains(QStringLiteral("XDG_RUNTIME_DIR")))
    return;
  if (previousHandler)
    previousHandler(type, context, message);
}

// One run of the window's path in this process, which is fresh; the times
// go to the standard error in the form older builds of this benchmark use.
int RunComposeMode(int argc, char **argv, const std::string &left,
                   const std::string &right, const std::string &out,
                   const Settings &s, bool hidden, bool times) {
  const auto started = Clock::now();
  // QApplication picks its platform while it is constructed, so the variable has to be set before
  // that. A value already in the environment is kept, which lets the run use a real display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Installed before QApplication exists, because the messages to be dropped can already appear
  // during its construction.
  previousHandler = qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  // Declared after the application so that it is destroyed before it; widgets must not outlive
  // their QApplication.
  TandemCanvasPane pane;
  if (!hidden)
    ShowPane(pane);
  // Covers the construction of the application and the pane and, unless hidden, the wait in
  // ShowPane. It is reported apart and not added to the whole path.
  const double startUp = Ms(started, Clock::now());
  const PathTimes t = RunOurs(pane, left, right, out, s);
  if (times)
    std::fprintf(stderr,
                 "start-up %.1f ms, LoadTGA left %.1f, LoadTGA right %.1f, "
                 "Make3D %.1f, SaveTGA %.1f, whole path %.1f\n",
                 startUp, t.loadLeft, t.loadRight, t.make, t.save, t.whole);
  return 0;
}

// ---- Fresh processes -------------------------------------------------------

// ---- Statistics ------------------------------------------------------------

std::string Show(const Spread &s, const char *format = "%.1f") {
  // The format must take exactly one double, as it is repeated three times: "%.1f" becomes "%.1f
  // [%.1f - %.1f]", giving for instance 12.3 [11.9 - 13.0].
  char text[128];
  const std::string f =
      std::string(format) + " [" + format + " - " + format + "]";
  std::snprintf(text, sizeof text, f.c_str(), s.median, s.low, s.high);
  return text;
}

// Divides entry by entry, so index i must be the same round in both lists: {20, 30} over {10, 20}
// gives {2, 1.5}. A zero divisor yields 0 instead of infinity, and the shorter list sets the
// length.
std::vector<double> Ratios(const std::vector<double> &a,
                           const std::vector<double> &b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
  return r;
}

const char *Verdict(bool met) { return met ? "met" : "MISSED"; }

// ---- The benchmark ---------------------------------------------------------

struct Options {
  // An empty dir asks for a temporary folder, an empty before means that there is no older build
  // to run, and empty sizes are replaced by the two defaults in main.
  int rounds = 7;
  std::vector<std::pair<int, int>> sizes;
  std::string dir;
  std::string before;
  bool noFfmpeg = false;
  Settings settings;
};

// The step times a --compose run prints.
std::optional<PathTimes> ParseTimes(const std::string &text) {
  // Searches for the start of the line, so other output ahead of it does no harm. All six numbers
  // must be read, or the result is empty; the start-up time is read only to get past it. Since
  // older builds print this same form, a change to it would also cut off --before.
  const std::size_t at = text.find("start-up ");
  PathTimes t;
  double startUp = 0;
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at,
                  "start-up %lf ms, LoadTGA left %lf, LoadTGA right %lf, "
                  "Make3D %lf, SaveTGA %lf, whole path %lf",
                  &startUp, &t.loadLeft, &t.loadRight, &t.make, &t.save,
                  &t.whole) != 6)
    return std::nullopt;
  return t;
}

// The three lists grow together, one entry per round, and stay in round order even though RunKind
// changes the order within a round. Ratios depends on that.
struct PathRuns {
  std::vector<PathTimes> times;
  std::vector<double> peakMB;
  std::vector<double> wallMs;
};

void AddPathRun(PathRuns &runs, const ProcessRun &child,
                const std::string &what) {
  const std::optional<PathTimes> t = ParseTimes(child.output);
  if (!t)
    Fail(what + " printed no times: " + child.output);
  runs.times.push_back(*t);
  // Turns binary megabytes into decimal ones, the unit in which RunKind states the size of the
  // canvases: 1000 MiB become 1048.6 MB.
  runs.peakMB.push_back(child.peakMiB * 1048576 / 1e6);
  runs.wallMs.push_back(child.seconds * 1000);
}

// The member pointer chooses the step, so one function serves the table, the goals and the ratios
// for each step.
std::vector<double> Column(const PathRuns &runs, double PathTimes::*field) {
  std::vector<double> values;
  for (const PathTimes &t : runs.times)
    values.push_back(t.*field);
  return values;
}

// The mode must stay at index 1, because RunKind overwrites that entry to start the reference with
// otherwise equal arguments. An older build receives the same options, so it has to understand
// them too.
std::vector<std::string> ComposeArgs(const std::string &program,
                                     const std::string &dir,
                                     const std::string &out, const Settings &s,
                                     bool hidden) {
  std::vector<std::string> args = {program,
                                   "--compose",
                                   dir + "/left.tga",
                                   dir + "/right.tga",
                                   out,
                                   "--dx",
                                   std::to_string(s.dx),
                                   "--dy",
                                   std::to_string(s.dy),
                                   "--brightness",
                                   std::to_string(s.brightness),
                                   "--times"};
  if (s.colored)
    args.push_back("--colored");
  if (hidden)
    args.push_back("--hidden");
  return args;
}

void PrintPathTable(const char *name, const PathRuns &runs) {
  std::printf("  %-19s %-24s %-24s %-24s %-24s %s\n", name,
              Show(SpreadOf(Column(runs, &PathTimes::loadLeft))).c_str(),
              Show(SpreadOf(Column(runs, &PathTimes::loadRight))).c_str(),
              Show(SpreadOf(Column(runs, &PathTimes::make))).c_str(),
              Show(SpreadOf(Column(runs, &PathTimes::save))).c_str(),
              Show(SpreadOf(Column(runs, &PathTimes::whole))).c_str());
}

// Runs every round of one size and kind; false when a goal was missed.
bool RunKind(const Options &o, const std::string &self, const std::string &dir,
             int width, int height, const Settings &s, bool withFfmpeg) {
  const std::string ours = dir + "/ours.tga";
  const std::string hidden = dir + "/ours_hidden.tga";
  const std::string before = dir + "/before.tga";
  const std::string reference = dir + "/reference.tga";
  const std::string ffmpeg = dir + "/ffmpeg.tga";

  PathRuns shownRuns, hiddenRuns, beforeRuns;
  std::vector<double> refRead, refCompose, refWrite, refSync, refWhole, refPeak,
      ffWall, ffPeak;
  for (int round = 0; round < o.rounds; ++round) {
    // Each kind of run goes first in turn, so that a drift in the machine's
    // load favours none of them.
    std::vector<int> order = {0, 1, 2, 3, 4};
    // Round 0 runs 0 1 2 3 4, round 1 runs 1 2 3 4 0, and round 5 starts again with the first
    // order.
    std::rotate(order.begin(), order.begin() + round % 5, order.end());
    for (const int which : order) {
      switch (which) {
      case 0:
        // Last round's output is deleted before each run, so a run that writes nothing cannot pass
        // the comparison with an old file.
        std::remove(ours.c_str());
        AddPathRun(shownRuns,
                   RunFresh(ComposeArgs(self, dir, ours, s, false), true),
                   "ours");
        break;
      case 1:
        std::remove(hidden.c_str());
        AddPathRun(hiddenRuns,
                   RunFresh(ComposeArgs(self, dir, hidden, s, true), true),
                   "ours, hidden");
        break;
      case 2: {
        std::remove(reference.c_str());
        std::vector<std::string> args =
            ComposeArgs(self, dir, reference, s, false);
        // Same pair, shift, brightness and colour as the other kinds; only the mode and the output
        // path differ.
        args[1] = "--reference";
        const ProcessRun child = RunFresh(args, true);
        double r = 0, c = 0, w = 0, y = 0, whole = 0;
        const std::size_t at = child.output.find("reference ");
        if (at == std::string::npos ||
            std::sscanf(child.output.c_str() + at,
                        "reference read %lf compose %lf write %lf sync %lf "
                        "whole %lf",
                        &r, &c, &w, &y, &whole) != 5)
          Fail("the reference printed no times: " + child.output);
        refRead.push_back(r);
        refCompose.push_back(c);
        refWrite.push_back(w);
        refSync.push_back(y);
        refWhole.push_back(whole);
        refPeak.push_back(child.peakMiB * 1048576 / 1e6);
        break;
      }
      // A kind that is not wanted still holds its place in the rotation and does nothing; its
      // lists stay empty, and the report below leaves it out under the same condition.
      case 3:
        if (!o.before.empty()) {
          std::remove(before.c_str());
          AddPathRun(
              beforeRuns,
              RunFresh(ComposeArgs(o.before, dir, before, s, false), true),
              "the build before");
        }
        break;
      case 4:
        if (withFfmpeg) {
          std::remove(ffmpeg.c_str());
          const ProcessRun child = RunFresh(
              FfmpegAnaglyphArgs(dir + "/left.tga", dir + "/right.tga", ffmpeg,
                                 width, height, s.dx, s.dy, true),
              true);
          ffWall.push_back(child.seconds * 1000);
          ffPeak.push_back(child.peakMiB * 1048576 / 1e6);
        }
        break;
      }
    }
    // Compared in processes of their own, so that this one stays small: a
    // process started from it counts its memory in its own peak.
    for (const std::string &file : {ours, hidden})
      RunFresh({self, "--same-bytes", file, reference}, true);
    // The comparisons wait until all kinds have run, because the rotation can put the reference
    // last, as in round 3 with 3 4 0 1 2.
    if (!o.before.empty())
      RunFresh({self, "--same-bytes", before, reference}, true);
    // Only the pictures are compared here, since FFmpeg may write another header or row order for
    // the same pixels.
    if (withFfmpeg)
      RunFresh({self, "--same-pixels", ffmpeg, reference}, true);
  }

  std::printf("\n== %d x %d (%.0f MP), %s, dx %d, dy %d, brightness %d: %d "
              "rounds, a fresh process for every run ==\n",
              width, height, width * double(height) / 1e6,
              s.colored ? "coloured" : "monochrome", s.dx, s.dy, s.brightness,
              o.rounds);
  std::printf("outputs: ours (shown and hidden)%s byte for byte the "
              "reference's%s, in every round\n",
              o.before.empty() ? "" : " and the build before's",
              withFfmpeg ? ", FFmpeg's pixel for pixel" : "");
  std::printf("milliseconds, median [lowest - highest]:\n");
  std::printf("  %-19s %-24s %-24s %-24s %-24s %s\n", "", "LoadTGA left",
              "LoadTGA right", "Make3D", "SaveTGA", "whole path");
  PrintPathTable("ours, pane shown", shownRuns);
  PrintPathTable("ours, pane hidden", hiddenRuns);
  if (!o.before.empty())
    PrintPathTable("build before", beforeRuns);
  std::printf("  reference: read both %s, compose %s, write %s, sync %s, "
              "whole %s\n",
              Show(SpreadOf(refRead)).c_str(),
              Show(SpreadOf(refCompose)).c_str(),
              Show(SpreadOf(refWrite)).c_str(), Show(SpreadOf(refSync)).c_str(),
              Show(SpreadOf(refWhole)).c_str());
  if (withFfmpeg)
    std::printf("  FFmpeg stereo3d, whole process: %s\n",
                Show(SpreadOf(ffWall)).c_str());
  std::printf("  ours, whole process (Qt start-up and exit included): %s\n",
              Show(SpreadOf(shownRuns.wallMs)).c_str());

  bool met = true;
  const std::vector<double> whole = Column(shownRuns, &PathTimes::whole);
  // Each round's path is divided by the reference time of the same round and the median is taken
  // afterwards; below 1 means the window's path was quicker.
  const Spread toReference = SpreadOf(Ratios(whole, refWhole));
  met = met && toReference.median <= 1.0;
  std::printf("whole path / reference: %s, goal <= 1.0: %s\n",
              Show(toReference, "%.3f").c_str(),
              Verdict(toReference.median <= 1.0));
  if (withFfmpeg) {
    // Here the window's path is the divisor, so larger is better. FFmpeg's figure is the time of
    // its whole process, while the path counts only the four steps.
    const Spread faster = SpreadOf(Ratios(ffWall, whole));
    met = met && faster.median >= 3.5;
    std::printf("FFmpeg / whole path: %s, goal >= 3.5: %s\n",
                Show(faster, "%.2f").c_str(), Verdict(faster.median >= 3.5));
  }
  if (!o.before.empty()) {
    const Spread gain =
        SpreadOf(Ratios(Column(beforeRuns, &PathTimes::whole), whole));
    met = met && gain.median >= 1.0;
    std::printf("build before / whole path: %s, goal >= 1.0: %s\n",
                Show(gain, "%.2f").c_str(), Verdict(gain.median >= 1.0));
    // Shows where a gain or loss comes from. These step ratios are for information and do not
    // touch met.
    for (const auto &[name, field] :
         {std::pair("LoadTGA left", &PathTimes::loadLeft),
          std::pair("LoadTGA right", &PathTimes::loadRight),
          std::pair("Make3D", &PathTimes::make),
          std::pair("SaveTGA", &PathTimes::save)})
      std::printf("  %s: before / ours %s\n", name,
                  Show(SpreadOf(Ratios(Column(beforeRuns, field),
                                       Column(shownRuns, field))),
                       "%.2f")
                      .c_str());
  }
  // Above 1, the shown pane costs time that the hidden one does not. No goal is attached to it.
  std::printf(
      "pane shown / hidden, whole path (the progress display): %s\n",
      Show(SpreadOf(Ratios(whole, Column(hiddenRuns, &PathTimes::whole))),
           "%.3f")
          .c_str());

  // Three pictures at 4 bytes a pixel: 6000 x 4000 gives 288 MB, so the goal allows a peak of 360
  // MB. Starting with 3.0 makes the whole product a double, as an int would overflow at the
  // largest sizes.
  const double canvasesMB = 3.0 * width * height * 4 / 1e6;
  const Spread peak = SpreadOf(shownRuns.peakMB);
  const bool lean = peak.median <= 1.25 * canvasesMB;
  met = met && lean;
  std::printf("peak memory, MB: ours %s, %.3f x three canvases of %.1f MB, "
              "goal <= 1.25: %s",
              Show(peak).c_str(), peak.median / canvasesMB, canvasesMB,
              Verdict(lean));
  if (!o.before.empty())
    std::printf("; build before %s", Show(SpreadOf(beforeRuns.peakMB)).c_str());
  std::printf("; reference %s", Show(SpreadOf(refPeak)).c_str());
  if (withFfmpeg)
    std::printf("; FFmpeg %s", Show(SpreadOf(ffPeak)).c_str());
  std::printf("\n");
  // Names that were never written are tried as well, and the failed removal is ignored. The input
  // pair stays, because the second kind for this size still reads it.
  for (const char *name : {"/ours.tga", "/ours_hidden.tga", "/before.tga",
                           "/reference.tga", "/ffmpeg.tga"})
    std::remove((dir + name).c_str());
  return met;
}

// ---- Command line ----------------------------------------------------------

int IntArg(int &i, int argc, char **argv) {
  // Moves i on to the value, so the option loop's own increment then steps past it.
  if (i + 1 >= argc)
    Fail(std::string(argv[i]) + " needs a number");
  char *end = nullptr;
  const long v = std::strtol(argv[++i], &end, 10);
  // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
  // refused.
  if (*end != '\0')
    Fail(std::string("not a number: ") + argv[i]);
  return static_cast<int>(v);
}

std::string StringArg(int &i, int argc, char **argv) {
  if (i + 1 >= argc)
    Fail(std::string(argv[i]) + " needs a value");
  return argv[++i];
}

void Usage() {
  std::printf(
      "usage: lumivex_bench [--rounds N] [--size W H]... [--dir DIR]\n"
      "                     [--before OLD_LUMIVEX_BENCH] [--no-ffmpeg]\n"
      "                     [--dx N] [--dy N] [--brightness N]\n"
      "       lumivex_bench --write-pair DIR [--size W H]\n"
      "       lumivex_bench --compose LEFT RIGHT OUT --dx N --dy N "
      "[--colored] [--brightness N] [--hidden] [--times]\n"
      "       lumivex_bench --reference LEFT RIGHT OUT --dx N --dy N "
      "[--colored] [--brightness N]\n"
      "Without --size: 6000 x 4000 and 12000 x 8000. Run it under\n"
      "`taskset -c 0,1` to see it on two cores.\n");
}

// A folder named by the user is used as it stands. Otherwise a new one is made under TMPDIR, or
// under /tmp when that is unset or empty.
std::string MakeWorkDir(const Options &o) {
  if (!o.dir.empty())
    return o.dir;
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivex_bench.XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs the string's own writable storage,
  // and pattern then holds the real name.
  if (!mkdtemp(pattern.data()))
    Fail("cannot make a temporary folder");
  return pattern;
}

} // namespace

// The same program is parent and child: without a mode it runs the rounds, and with one it does a
// single job and returns. All mode checks stand before the benchmark proper, so a child never
// starts rounds of its own.
int main(int argc, char **argv) {
  Options o;
  std::string mode, left, right, out, writePair;
  bool hidden = false, times = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds") {
      o.rounds = IntArg(i, argc, argv);
    } else if (a == "--size") {
      // Two separate statements fix the order of reading; as arguments of one call they could be
      // evaluated in either order and swap width and height.
      const int w = IntArg(i, argc, argv);
      const int h = IntArg(i, argc, argv);
      // With the default shift the lower bound still leaves an overlap of 4 x 13 pixels, and the
      // upper one fits the header's 16-bit size fields.
      if (w < 16 || h < 16 || w > 32767 || h > 32767)
        Fail("--size must be 16 to 32767 on each side");
      o.sizes.emplace_back(w, h);
    } else if (a == "--dir") {
      o.dir = StringArg(i, argc, argv);
    } else if (a == "--before") {
      o.before = StringArg(i, argc, argv);
    } else if (a == "--no-ffmpeg") {
      o.noFfmpeg = true;
    } else if (a == "--write-pair") {
      writePair = StringArg(i, argc, argv);
    } else if (a == "--same-bytes" || a == "--same-pixels") {
      mode = a;
      left = StringArg(i, argc, argv);
      right = StringArg(i, argc, argv);
    } else if (a == "--compose" || a == "--reference") {
      mode = a;
      left = StringArg(i, argc, argv);
      right = StringArg(i, argc, argv);
      out = StringArg(i, argc, argv);
    } else if (a == "--dx") {
      o.settings.dx = IntArg(i, argc, argv);
    } else if (a == "--dy") {
      o.settings.dy = IntArg(i, argc, argv);
    } else if (a == "--brightness") {
      o.settings.brightness = IntArg(i, argc, argv);
    } else if (a == "--colored") {
      o.settings.colored = true;
    } else if (a == "--hidden") {
      hidden = true;
    } else if (a == "--times") {
      times = true;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      Usage();
      Fail("unknown option " + a);
    }
  }
  if (o.rounds < 1)
    Fail("--rounds must be at least 1");
  // Filled in before the modes are looked at, because --write-pair takes the first size from this
  // list.
  if (o.sizes.empty())
    o.sizes = {{6000, 4000}, {12000, 8000}};

  if (!writePair.empty()) {
    WritePair(writePair, o.sizes.front().first, o.sizes.front().second);
    return 0;
  }
  if (mode == "--compose")
    return RunComposeMode(argc, argv, left, right, out, o.settings, hidden,
                          times);
  if (mode == "--same-bytes" || mode == "--same-pixels") {
    const std::string differ = mode == "--same-bytes"
                                   ? BytesDiffer(left, right)
                                   : PixelsDiffer(left, right);
    if (differ.empty())
      return 0;
    // The text names the place of the first difference and status 1 marks the failure; equal files
    // give status 0 and no output.
    std::printf("MISMATCH: %s\n", differ.c_str());
    return 1;
  }
  if (mode == "--reference") {
    RunReference(left, right, out, o.settings);
    return 0;
  }

  const std::string self = "/proc/self/exe";
  char path[4096];
  // readlink does not end the text with a zero byte, so the string below is built from the
  // returned length.
  const ssize_t length = readlink(self.c_str(), path, sizeof path - 1);
  if (length <= 0)
    Fail("cannot find this program's own file");
  const std::string program(path, static_cast<std::size_t>(length));
  const bool withFfmpeg = !o.noFfmpeg && HaveProgram("ffmpeg");
  const std::string dir = MakeWorkDir(o);
  std::printf("lumivex_bench: %d usable cores (of %ld online), pane %d x %d, "
              "work folder %s%s\n",
              UsableProcessors(), sysconf(_SC_NPROCESSORS_ONLN), kViewWidth,
              kViewHeight, dir.c_str(),
              withFfmpeg ? "" : "; FFmpeg not found or not wanted");

  bool allMet = true;
  for (const auto &[width, height] : o.sizes) {
    // The pair is made in a child for the reason given in RunKind: memory used here would show up
    // in the peak of every process started later.
    RunFresh({program, "--write-pair", dir, "--size", std::to_string(width),
              std::to_string(height)},
             true);
    // The coloured kind is FFmpeg's arcc exactly when nothing is brightened.
    Settings coloured = o.settings;
    // Both kinds run for each size, whatever --colored says, and --brightness affects only the
    // monochrome one.
    coloured.colored = true;
    coloured.brightness = 0;
    Settings monochrome = o.settings;
    monochrome.colored = false;
    // RunKind stands to the left of && so that it always runs; with the operands swapped, one
    // missed goal would skip all later measurements.
    allMet =
        RunKind(o, program, dir, width, height, coloured, withFfmpeg) && allMet;
    allMet =
        RunKind(o, program, dir, width, height, monochrome, false) && allMet;
    std::remove((dir + "/left.tga").c_str());
    std::remove((dir + "/right.tga").c_str());
  }
  std::printf("\nall goals met: %s\n", allMet ? "yes" : "no");
  // rmdir removes only an empty folder, so it relies on RunKind and the loop above having deleted
  // their files. A folder given with --dir is left in place.
  if (o.dir.empty())
    rmdir(dir.c_str());
  // A missed goal is a finding, not a failure; only a wrong output fails.
  return 0;
}
