// Times the pane's load, compose and save path on a large generated stereo
// pair against a floor: plain code that does the same work straight on the
// file bytes. Every figure is a median over rounds that interleave the two,
// so that the shared machine's noise hits both alike.

#include "anaglyph/alignsettings.h"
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
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;
constexpr std::size_t kTgaHead = TgaFile::kHeaderBytes;

[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "lumivex_bench: %s\n", message.c_str());
  std::exit(1);
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- The generated pair ----------------------------------------------------

std::uint32_t Hash(std::int32_t x, std::int32_t y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                    static_cast<std::uint32_t>(y) * 0x85EBCA77u;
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
  const std::uint32_t n = Hash(x, y);
  const int noise = static_cast<int>(n & 31) - 16;
  const int red = (x * 300) / std::max(width, 1) - 20 + noise;
  const int green = (y * 300) / std::max(height, 1) - 20 +
                    static_cast<int>((n >> 8) & 15) - 8;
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
  scene.color = [=](int x, int y) {
    std::uint8_t bgr[3];
    ScenePixel(x + shiftX, y + shiftY, width, height, bgr);
    return static_cast<std::uint32_t>(bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
  };
  if (!scene.Write(path))
    Fail("cannot write " + path);
}

// The right eye sees the scene moved by (-12, +3), so dx 12, dy -3 aligns it.
void WritePair(const std::string &dir, int width, int height) {
  WriteScene(dir + "/left.tga", width, height, 0, 0);
  WriteScene(dir + "/right.tga", width, height, -12, 3);
}

// ---- The floor -------------------------------------------------------------

struct FileBytes {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

FileBytes ReadWhole(const std::string &path) {
  FileBytes file;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f)
    Fail("cannot open " + path);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size < 0)
    Fail("cannot size " + path);
  file.size = static_cast<std::size_t>(size);
  file.bytes.reset(new std::uint8_t[file.size]);
  if (std::fread(file.bytes.get(), 1, file.size, f) != file.size)
    Fail("cannot read " + path);
  std::fclose(f);
  return file;
}

int Gray(int red, int green, int blue, int brightness) {
  const int luma = (30 * red + 59 * green + 11 * blue) / 100;
  return std::clamp((luma + red + green + blue) / 4 + brightness, 0, 255);
}

struct FloorTimes {
  double read = 0;
  double compose = 0;
  double write = 0;
  double whole = 0;
  double sync = 0; // apart from whole: what making the file durable adds
};

FloorTimes RunFloor(const std::string &leftPath, const std::string &rightPath,
                    const std::string &outPath, int dx, int dy, int brightness,
                    bool colored) {
  const auto t0 = Clock::now();
  const FileBytes left = ReadWhole(leftPath);
  const FileBytes right = ReadWhole(rightPath);
  const auto t1 = Clock::now();

  if (left.size < kTgaHead || right.size < kTgaHead)
    Fail("floor: a file is shorter than its header");
  const std::uint8_t *lh = left.bytes.get();
  const std::uint8_t *rh = right.bytes.get();
  const std::string_view leftHeader(reinterpret_cast<const char *>(lh),
                                    kTgaHead);
  const std::string_view rightHeader(reinterpret_cast<const char *>(rh),
                                     kTgaHead);
  const int width = Word(rightHeader, 12);
  const int height = Word(rightHeader, 14);
  if (Word(leftHeader, 12) != width || Word(leftHeader, 14) != height)
    Fail("floor: the pictures differ in size");
  const std::size_t pixels = static_cast<std::size_t>(width) * height * 3;
  if (left.size < kTgaHead + lh[0] + pixels ||
      right.size < kTgaHead + rh[0] + pixels)
    Fail("floor: a file is shorter than its pixels");
  const std::uint8_t *lp = lh + kTgaHead + lh[0];
  const std::uint8_t *rp = rh + kTgaHead + rh[0];
  const bool leftTop = lh[17] != 0;
  const bool rightTop = rh[17] != 0;

  const int columns = width - std::abs(dx);
  const int rows = height - std::abs(dy);
  const int x0 = std::max(dx, 0);
  const int y0 = std::max(dy, 0);
  const std::size_t outSize =
      kTgaHead + static_cast<std::size_t>(columns) * rows * 3;
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[outSize]);
  std::memcpy(out.get(), rh, kTgaHead);
  out[0] = 0;
  out[12] = static_cast<std::uint8_t>(columns & 0xFF);
  out[13] = static_cast<std::uint8_t>(columns >> 8);
  out[14] = static_cast<std::uint8_t>(rows & 0xFF);
  out[15] = static_cast<std::uint8_t>(rows >> 8);

  // Inside the overlap every anaglyph pixel has a left sample.
  std::uint8_t *o = out.get() + kTgaHead;
  for (int i = 0; i < rows; ++i) {
    const int y = rightTop ? y0 + i : y0 + rows - 1 - i;
    const int ly = y - dy;
    const std::uint8_t *r =
        rp +
        (static_cast<std::size_t>(rightTop ? y : height - 1 - y) * width + x0) *
            3;
    const std::uint8_t *l =
        lp + (static_cast<std::size_t>(leftTop ? ly : height - 1 - ly) * width +
              x0 - dx) *
                 3;
    for (int c = 0; c < columns; ++c, o += 3, l += 3, r += 3) {
      if (colored) {
        o[0] = Clamp255(r[0] + brightness);
        o[1] = Clamp255(r[1] + brightness);
        o[2] = Clamp255(l[2] + brightness);
      } else {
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
  if (!f || std::fwrite(out.get(), 1, outSize, f) != outSize ||
      std::fclose(f) != 0)
    Fail("floor: cannot write " + outPath);
  const auto t3 = Clock::now();
  // SaveTGA replaces its file atomically, with an fsync; the plain floor does
  // not, so this cost is reported beside it rather than inside it.
  const int fd = open(outPath.c_str(), O_RDONLY);
  if (fd < 0 || fsync(fd) != 0)
    Fail("floor: cannot sync " + outPath);
  close(fd);
  const auto t4 = Clock::now();
  return {Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t0, t3), Ms(t3, t4)};
}

void RequireSameFile(const std::string &ours, const std::string &floor) {
  const FileBytes a = ReadWhole(ours);
  const FileBytes b = ReadWhole(floor);
  const std::size_t common = std::min(a.size, b.size);
  std::size_t at = 0;
  while (at < common && a.bytes[at] == b.bytes[at])
    ++at;
  if (at == common && a.size == b.size)
    return;
  Fail("MISMATCH: " + ours + " (" + std::to_string(a.size) + " bytes) and " +
       floor + " (" + std::to_string(b.size) + " bytes) first differ at byte " +
       std::to_string(at));
}

// ---- Our path --------------------------------------------------------------

struct Settings {
  int dx = 12;
  int dy = -3;
  int brightness = 10;
  bool colored = false;
};

struct PathTimes {
  double loadLeft = 0;
  double loadRight = 0;
  double make = 0;
  double save = 0;
  double whole = 0;
};

// How long the timed runs pause between commands; a single --compose run,
// timed as a whole process against other tools, does not pause.
int settleMs = 50;

// Lets the window finish what a user's pause between commands would let it
// finish: layouts, the paints they ask for, and deferred deletions.
void Settle() {
  QCoreApplication::processEvents();
  QElapsedTimer settling;
  settling.start();
  while (settling.elapsed() < settleMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The order of calls the main window makes for Load Left, Load Right, Zeb 3D
// and Save.
PathTimes RunOurs(TandemCanvasPane &pane, const std::string &leftPath,
                  const std::string &rightPath, const std::string &outPath,
                  const Settings &s) {
  alignSettings.dx = s.dx;
  alignSettings.dy = s.dy;
  alignSettings.brightness = s.brightness;
  alignSettings.colored = s.colored ? 1 : 0;
  PathTimes t;
  double spent = 0;
  const auto step = [&](double &slot, const char *what, auto &&call) {
    const auto from = Clock::now();
    const int code = call();
    const auto to = Clock::now();
    if (code != 0)
      Fail(std::string(what) + " returned " + std::to_string(code));
    slot = Ms(from, to);
    spent += slot;
    Settle();
  };
  pane.viewMode = kViewLeft;
  step(t.loadLeft, "LoadTGA(left)",
       [&] { return pane.LoadTGA(leftPath.c_str()); });
  pane.viewMode = kViewRight;
  step(t.loadRight, "LoadTGA(right)",
       [&] { return pane.LoadTGA(rightPath.c_str()); });
  pane.viewMode = kViewAnaglyph;
  step(t.make, "Make3D", [&] { return pane.Make3D(); });
  step(t.save, "SaveTGA", [&] { return pane.SaveTGA(outPath.c_str()); });
  // The event handling between commands is the application's, not the path's.
  t.whole = spent;
  return t;
}

void ShowPane(TandemCanvasPane &pane, bool shown) {
  QWidget *w = pane.Widget();
  if (!shown) {
    w->hide();
    Settle();
    return;
  }
  w->resize(kViewWidth, kViewHeight);
  w->show();
  QElapsedTimer waited;
  waited.start();
  while ((!pane.DrawingArea()->isVisible() || pane.viewWidth < 2 ||
          pane.viewWidth != pane.GetWidth()) &&
         waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (pane.viewWidth != pane.GetWidth())
    Fail("the pane's view never took the widget's size");
  Settle();
}

// ---- Memory ----------------------------------------------------------------

struct ChildMemory {
  long baselineKiB = 0;
  long peakKiB = 0;
};

// Runs our path in a fresh process so that the peak is ours alone.
ChildMemory MeasureInChild(const std::string &dir, const Settings &s) {
  int fds[2];
  if (pipe(fds) != 0)
    Fail("pipe failed");
  const pid_t pid = fork();
  if (pid < 0)
    Fail("fork failed");
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    const std::string left = dir + "/left.tga";
    const std::string right = dir + "/right.tga";
    const std::string out = dir + "/child.tga";
    const std::string dx = std::to_string(s.dx);
    const std::string dy = std::to_string(s.dy);
    const std::string b = std::to_string(s.brightness);
    std::vector<const char *> args = {
        "lumivex_bench", "--only-ours",  left.c_str(), right.c_str(),
        out.c_str(),     "--dx",         dx.c_str(),   "--dy",
        dy.c_str(),      "--brightness", b.c_str()};
    if (s.colored)
      args.push_back("--colored");
    args.push_back(nullptr);
    execv("/proc/self/exe", const_cast<char *const *>(args.data()));
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char chunk[256];
  ssize_t got;
  while ((got = read(fds[0], chunk, sizeof chunk)) > 0 ||
         (got < 0 && errno == EINTR))
    if (got > 0)
      text.append(chunk, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ChildMemory m;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "baseline_kib=%ld peak_kib=%ld", &m.baselineKiB,
                  &m.peakKiB) != 2)
    Fail("the memory child failed: " + text);
  return m;
}

// ---- Command line ----------------------------------------------------------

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

struct Options {
  int rounds = 5;
  int width = 6000;
  int height = 4000;
  std::string dir;
  std::string writePair;
  bool compose = false;
  bool onlyOurs = false;
  bool hidden = false;
  bool times = false;
  std::string left, right, out;
  Settings settings;
};

int IntArg(int &i, int argc, char **argv) {
  if (i + 1 >= argc)
    Fail(std::string(argv[i]) + " needs a number");
  char *end = nullptr;
  const long v = std::strtol(argv[++i], &end, 10);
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
  std::printf("usage: lumivex_bench [--rounds N] [--size W H] [--dir DIR] "
              "[--dx N] [--dy N] [--brightness N]\n"
              "       lumivex_bench --write-pair DIR [--size W H]\n"
              "       lumivex_bench --compose LEFT RIGHT OUT --dx N --dy N "
              "[--colored] [--brightness N] [--hidden] [--times]\n");
}

Options Parse(int argc, char **argv) {
  Options o;
  bool dxGiven = false;
  bool dyGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds") {
      o.rounds = IntArg(i, argc, argv);
    } else if (a == "--size") {
      o.width = IntArg(i, argc, argv);
      o.height = IntArg(i, argc, argv);
    } else if (a == "--dir") {
      o.dir = StringArg(i, argc, argv);
    } else if (a == "--write-pair") {
      o.writePair = StringArg(i, argc, argv);
    } else if (a == "--compose" || a == "--only-ours") {
      (a == "--compose" ? o.compose : o.onlyOurs) = true;
      o.left = StringArg(i, argc, argv);
      o.right = StringArg(i, argc, argv);
      o.out = StringArg(i, argc, argv);
    } else if (a == "--dx") {
      o.settings.dx = IntArg(i, argc, argv);
      dxGiven = true;
    } else if (a == "--dy") {
      o.settings.dy = IntArg(i, argc, argv);
      dyGiven = true;
    } else if (a == "--brightness") {
      o.settings.brightness = IntArg(i, argc, argv);
    } else if (a == "--colored") {
      o.settings.colored = true;
    } else if (a == "--hidden") {
      o.hidden = true;
    } else if (a == "--times") {
      o.times = true;
    } else if (a == "--help" || a == "-h") {
      Usage();
      std::exit(0);
    } else {
      Usage();
      Fail("unknown option " + a);
    }
  }
  if (o.compose && (!dxGiven || !dyGiven))
    Fail("--compose needs --dx and --dy");
  if (o.compose && !o.writePair.empty())
    Fail("--compose and --write-pair exclude each other");
  if (o.rounds < 1)
    Fail("--rounds must be at least 1");
  if (o.width < 16 || o.height < 16 || o.width > 32767 || o.height > 32767)
    Fail("--size must be 16 to 32767 on each side");
  return o;
}

// ---- The benchmark ---------------------------------------------------------

const char *const kStepNames[] = {"LoadTGA left", "LoadTGA right", "Make3D",
                                  "SaveTGA", "whole path"};

double Pick(const PathTimes &t, int step) {
  switch (step) {
  case 0:
    return t.loadLeft;
  case 1:
    return t.loadRight;
  case 2:
    return t.make;
  case 3:
    return t.save;
  default:
    return t.whole;
  }
}

std::vector<double> Column(const std::vector<PathTimes> &runs, int step) {
  std::vector<double> values;
  for (const PathTimes &t : runs)
    values.push_back(Pick(t, step));
  return values;
}

std::vector<double> Ratios(const std::vector<double> &a,
                           const std::vector<double> &b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
  return r;
}

const char *Verdict(bool met) { return met ? "met" : "MISSED"; }

bool RunKind(TandemCanvasPane &pane, const Options &o, const std::string &dir,
             const Settings &s) {
  const std::string left = dir + "/left.tga";
  const std::string right = dir + "/right.tga";
  const std::string ours = dir + "/ours.tga";
  const std::string hiddenOut = dir + "/ours_hidden.tga";
  const std::string floorOut = dir + "/floor.tga";

  std::vector<PathTimes> shown, hidden;
  std::vector<FloorTimes> floors;
  for (int r = 0; r < o.rounds; ++r) {
    // Alternating the order keeps a drift in the machine's load from
    // favouring one of the two.
    for (int pass = 0; pass < 2; ++pass) {
      const bool show = (pass == 0) == (r % 2 == 0);
      ShowPane(pane, show);
      (show ? shown : hidden)
          .push_back(RunOurs(pane, left, right, show ? ours : hiddenOut, s));
    }
    floors.push_back(
        RunFloor(left, right, floorOut, s.dx, s.dy, s.brightness, s.colored));
    RequireSameFile(ours, floorOut);
    RequireSameFile(hiddenOut, floorOut);
  }
  ShowPane(pane, true);

  std::printf("\n== %s, %d x %d, dx %d, dy %d, brightness %d: medians of %d "
              "rounds, ms ==\n",
              s.colored ? "coloured" : "monochrome", o.width, o.height, s.dx,
              s.dy, s.brightness, o.rounds);
  std::printf("output identical to the floor's: yes (every round)\n");
  std::printf("%-15s %10s %10s %13s\n", "step", "shown", "hidden",
              "shown/hidden");
  bool allMet = true;
  for (int step = 0; step < 5; ++step) {
    const std::vector<double> a = Column(shown, step);
    const std::vector<double> b = Column(hidden, step);
    const double ratio = Median(Ratios(a, b));
    const bool met = ratio <= 1.10;
    allMet = allMet && met;
    std::printf("%-15s %10.1f %10.1f %8.3f %s\n", kStepNames[step], Median(a),
                Median(b), ratio, Verdict(met));
  }

  std::vector<double> fr, fc, fw, fwhole, fsync, fdurable;
  for (const FloorTimes &f : floors) {
    fr.push_back(f.read);
    fc.push_back(f.compose);
    fw.push_back(f.write);
    fwhole.push_back(f.whole);
    fsync.push_back(f.sync);
    fdurable.push_back(f.whole + f.sync);
  }
  std::printf("floor: read both %.1f, compose %.1f, write %.1f, whole %.1f "
              "(an fsync after it: %.1f more)\n",
              Median(fr), Median(fc), Median(fw), Median(fwhole),
              Median(fsync));
  const std::vector<double> oursWhole = Column(shown, 4);
  std::vector<double> perRound = Ratios(oursWhole, fwhole);
  const double ratio = Median(perRound);
  std::sort(perRound.begin(), perRound.end());
  const bool met = ratio <= 1.5;
  allMet = allMet && met;
  std::printf("whole path / floor: %.3f (median of per-round ratios; "
              "ratio of medians %.3f), goal <= 1.5: %s\n",
              ratio, Median(oursWhole) / Median(fwhole), Verdict(met));
  std::printf("per-round whole path / floor from %.3f to %.3f\n",
              perRound.front(), perRound.back());
  std::printf("whole path / (floor + fsync): %.3f (for information)\n",
              Median(Ratios(oursWhole, fdurable)));
  return allMet;
}

void PrintMemory(const Options &o, const char *kind, const ChildMemory &m) {
  const double canvases = 3.0 * o.width * o.height * 4;
  const double peak = m.peakKiB * 1024.0;
  const bool met = peak <= 1.25 * canvases;
  std::printf("peak memory, %s path alone: %.1f MB (process before loading "
              "%.1f MB); 3 canvases %.1f MB; peak / canvases %.3f, goal <= "
              "1.25: %s\n",
              kind, peak / 1e6, m.baselineKiB * 1024.0 / 1e6, canvases / 1e6,
              peak / canvases, Verdict(met));
}

std::string MakeWorkDir(const Options &o) {
  if (!o.dir.empty())
    return o.dir;
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivex_bench.XXXXXX";
  if (!mkdtemp(pattern.data()))
    Fail("cannot make a temporary folder");
  return pattern;
}

void RemoveWorkFiles(const std::string &dir, bool removeDir) {
  for (const char *name : {"left.tga", "right.tga", "ours.tga",
                           "ours_hidden.tga", "floor.tga", "child.tga"})
    std::remove((dir + "/" + name).c_str());
  if (removeDir)
    rmdir(dir.c_str());
}

} // namespace

int main(int argc, char **argv) {
  const Options o = Parse(argc, argv);

  if (!o.writePair.empty()) {
    WritePair(o.writePair, o.width, o.height);
    return 0;
  }

  std::string dir;
  std::vector<ChildMemory> memory[2];
  if (!o.compose && !o.onlyOurs) {
    dir = MakeWorkDir(o);
    WritePair(dir, o.width, o.height);
    for (int kind = 0; kind < 2; ++kind) {
      Settings s = o.settings;
      s.colored = kind == 1;
      for (int r = 0; r < 3; ++r)
        memory[kind].push_back(MeasureInChild(dir, s));
    }
  }

  const auto started = Clock::now();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  previousHandler = qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  if (o.compose)
    settleMs = 0;
  TandemCanvasPane pane;
  ShowPane(pane, !o.hidden);
  const double startUp = Ms(started, Clock::now());

  if (o.compose || o.onlyOurs) {
    const long baseline = static_cast<long>(ProcStatusBytes("VmRSS") / 1024);
    const PathTimes t = RunOurs(pane, o.left, o.right, o.out, o.settings);
    if (o.times)
      std::fprintf(stderr,
                   "start-up %.1f ms, LoadTGA left %.1f, LoadTGA right %.1f, "
                   "Make3D %.1f, SaveTGA %.1f, whole path %.1f\n",
                   startUp, t.loadLeft, t.loadRight, t.make, t.save, t.whole);
    if (o.onlyOurs)
      std::printf("baseline_kib=%ld peak_kib=%ld\n", baseline,
                  static_cast<long>(ProcStatusBytes("VmHWM") / 1024));
    return 0;
  }

  std::printf("lumivex_bench: pane shown at %d x %d (view %d x %d), work "
              "folder %s\n",
              kViewWidth, kViewHeight, pane.viewWidth, pane.viewHeight,
              dir.c_str());
  bool allMet = true;
  for (int kind = 0; kind < 2; ++kind) {
    Settings s = o.settings;
    s.colored = kind == 1;
    allMet = RunKind(pane, o, dir, s) && allMet;
  }

  std::printf("\n");
  const char *kinds[] = {"monochrome", "coloured"};
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<double> peaks, bases;
    for (const ChildMemory &m : memory[kind]) {
      peaks.push_back(static_cast<double>(m.peakKiB));
      bases.push_back(static_cast<double>(m.baselineKiB));
    }
    const ChildMemory m{static_cast<long>(Median(bases)),
                        static_cast<long>(Median(peaks))};
    PrintMemory(o, kinds[kind], m);
    allMet =
        allMet && m.peakKiB * 1024.0 <= 1.25 * 3.0 * o.width * o.height * 4;
  }
  std::printf("all goals met: %s\n", allMet ? "yes" : "no");
  RemoveWorkFiles(dir, o.dir.empty());
  // A missed goal is a finding, not a failure; only a wrong output fails.
  return 0;
}
