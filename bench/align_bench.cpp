// The automatic alignment on realistic cases, each run as `tandem-batch
// --auto-only` in a fresh process, so that two builds of the tool (this
// one and an older one given with --before) meet the same cases: real pairs
// with known misalignments; large offsets; exposure, white balance, JPEG
// and noise differences between the eyes; a person who moved between the
// shots, placed across the frame; repeated and low texture; large
// disparities; a 6-megapixel pair. A case is right, refused (with a
// warning), or wrong without a word. Then the crop (pixels of the made
// anaglyph without the left eye), the window on rendered scenes whose
// disparity is known, and the time and peak memory --auto adds at 24 and 96
// megapixels.

#include "batch/align/alignmentfinder.h"
#include "bench/benchsupport.h"
#include "tests/align/alignmenterror.h"
#include "tests/align/stereoeye.h"
#include "tests/align/surfacepattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The accuracy asked for: the vertical corner residual, the rotation and
// the size; and the gross error beyond which an answer is plainly wrong,
// whatever the rounding of an older tool's report.
constexpr double kCornerGoal = 0.6;
constexpr double kRotationGoal = 0.02;
constexpr double kScaleGoal = 0.0003;
constexpr double kGrossCorner = 1.5;
constexpr double kGrossRotation = 0.1;
constexpr double kGrossScale = 0.001;

[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "align_bench: %s\n", message.c_str());
  std::exit(1);
}

double Quantile(std::vector<double> values, double share) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * (values.size() - 1) + 0.5)];
}

// A normally distributed value from two hashes (Box-Muller).
double Gaussian(std::uint32_t i, std::uint32_t seed) {
  const double u = ((PatternHash(i, 1, seed) & 0xFFFFFF) + 1) / 16777217.0;
  const double v = (PatternHash(i, 2, seed) & 0xFFFFFF) / 16777216.0;
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
}

std::uint8_t Clamped(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

// Top row first (descriptor 0x20).
void WriteTga(const std::string &path, const StereoEye &eye) {
  std::uint8_t header[18] = {0, 0, 2};
  header[12] = eye.width & 0xFF;
  header[13] = eye.width >> 8;
  header[14] = eye.height & 0xFF;
  header[15] = eye.height >> 8;
  header[16] = 24;
  header[17] = 0x20;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(header), 18);
  out.write(reinterpret_cast<const char *>(eye.bgr.data()),
            static_cast<std::streamsize>(eye.bgr.size()));
  if (!out)
    Fail("cannot write " + path);
}

// Bilinear resampling to another size.
StereoEye Resized(const StereoEye &eye, int width, int height) {
  StereoEye out = BlankEye(width, height);
  const double fx = (eye.width - 1.0) / (width - 1);
  const double fy = (eye.height - 1.0) / (height - 1);
  for (int y = 0; y < height; ++y) {
    const double sy = y * fy;
    const int y0 = std::min(static_cast<int>(sy), eye.height - 2);
    const double wy = sy - y0;
    for (int x = 0; x < width; ++x) {
      const double sx = x * fx;
      const int x0 = std::min(static_cast<int>(sx), eye.width - 2);
      const double wx = sx - x0;
      for (int k = 0; k < 3; ++k) {
        const double top =
            eye.At(x0, y0)[k] * (1 - wx) + eye.At(x0 + 1, y0)[k] * wx;
        const double bottom =
            eye.At(x0, y0 + 1)[k] * (1 - wx) + eye.At(x0 + 1, y0 + 1)[k] * wx;
        out.At(x, y)[k] = Clamped(top * (1 - wy) + bottom * wy);
      }
    }
  }
  return out;
}

StereoEye Cut(const StereoEye &eye, int marginX, int marginY) {
  StereoEye out = BlankEye(eye.width - 2 * marginX, eye.height - 2 * marginY);
  for (int y = 0; y < out.height; ++y)
    std::copy_n(eye.At(marginX, y + marginY), 3 * out.width, out.At(0, y));
  return out;
}

// Each channel scaled, then a gamma: another exposure and white balance.
StereoEye Exposed(StereoEye eye, double blue, double green, double red,
                  double gamma) {
  const double gains[3] = {blue, green, red};
  for (std::size_t i = 0; i < eye.bgr.size(); ++i)
    eye.bgr[i] = Clamped(
        255 * std::pow(std::min(1.0, eye.bgr[i] * gains[i % 3] / 255), gamma));
  return eye;
}

StereoEye Noisy(StereoEye eye, double sigma, std::uint32_t seed) {
  for (std::size_t i = 0; i < eye.bgr.size(); ++i)
    eye.bgr[i] = Clamped(eye.bgr[i] +
                         sigma * Gaussian(static_cast<std::uint32_t>(i), seed));
  return eye;
}

// Contrast around mid-grey cut to `share`.
StereoEye Faded(StereoEye eye, double share) {
  for (std::uint8_t &v : eye.bgr)
    v = Clamped(128 + (v - 128) * share);
  return eye;
}

// The surfaces of these scenes, apart from the tests' own.
int Surface(int x, int y, std::uint32_t seed) {
  return SurfaceLevel(x, y, seed, 100000, 500000);
}

// A 3 x 3 box blur: the softer lens of a second camera.
StereoEye Blurred(const StereoEye &eye) {
  StereoEye out = eye;
  for (int y = 1; y + 1 < eye.height; ++y)
    for (int x = 1; x + 1 < eye.width; ++x)
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            sum += eye.At(x + i, y + j)[k];
        out.At(x, y)[k] = static_cast<std::uint8_t>((sum + 4) / 9);
      }
  return out;
}

// A scene of known depth as the right eye sees it: `disparity` (right minus
// left, negative for near) and `level` at every pixel. The left eye is made
// by moving each pixel by its disparity, nearer ones over farther ones.
struct Scene {
  int width = 0;
  int height = 0;
  std::vector<double> disparity;
  std::vector<int> level;
  std::vector<int> tint;
};

std::pair<StereoEye, StereoEye> Rendered(const Scene &scene) {
  StereoEye right = BlankEye(scene.width, scene.height);
  StereoEye left = BlankEye(scene.width, scene.height);
  std::vector<double> nearest(std::size_t(scene.width) * scene.height, 1e9);
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) {
      const std::size_t i = std::size_t(y) * scene.width + x;
      PaintLevel(right, x, y, scene.level[i], scene.tint[i]);
      // Background where nothing lands: the far surface's own texture.
      PaintLevel(left, x, y, Surface(x, y, 99), 0);
    }
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) {
      const std::size_t i = std::size_t(y) * scene.width + x;
      const double d = scene.disparity[i];
      for (const int lx : {static_cast<int>(std::floor(x - d)),
                           static_cast<int>(std::ceil(x - d))}) {
        if (lx < 0 || lx >= scene.width)
          continue;
        const std::size_t j = std::size_t(y) * scene.width + lx;
        if (d < nearest[j]) {
          nearest[j] = d;
          PaintLevel(left, lx, y, scene.level[i], scene.tint[i]);
        }
      }
    }
  return {left, right};
}

// A far wall at `far`, a floor coming nearer towards the bottom, and boxes
// nearer still, each (x, y, w, h) as shares of the frame at its disparity.
struct Box {
  double x, y, w, h, disparity;
};

Scene DepthScene(int width, int height, double far, double floorNear,
                 const std::vector<Box> &boxes, std::uint32_t seed,
                 bool repeated = false) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  const std::size_t n = std::size_t(width) * height;
  scene.disparity.assign(n, far);
  scene.level.assign(n, 0);
  scene.tint.assign(n, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * width + x;
      const double t = static_cast<double>(y) / height;
      if (t > 0.6)
        scene.disparity[i] = far + (floorNear - far) * (t - 0.6) / 0.4;
      scene.level[i] =
          repeated ? static_cast<int>(
                         128 +
                         80 * std::sin(2 * std::numbers::pi * x / 14.0) *
                             std::sin(2 * std::numbers::pi * y / 11.0) +
                         (PatternHash(x, y, seed) & 7))
                   : Surface(x, y, seed);
      for (std::size_t b = 0; b < boxes.size(); ++b) {
        const Box &box = boxes[b];
        if (x >= box.x * width && x < (box.x + box.w) * width &&
            y >= box.y * height && y < (box.y + box.h) * height) {
          scene.disparity[i] = box.disparity;
          scene.level[i] =
              Surface(x, y, seed + 10 + static_cast<std::uint32_t>(b));
          scene.tint[i] = 20;
        }
      }
    }
  return scene;
}

// Pastes `patch`, turned by `degrees` and scaled by `scale` about its
// centre, with its centre at (cx, cy).
void Pasted(StereoEye &eye, const StereoEye &patch, double cx, double cy,
            double degrees, double scale) {
  const double angle = degrees * std::numbers::pi / 180;
  const double c = std::cos(angle) / scale;
  const double s = std::sin(angle) / scale;
  const double pcx = (patch.width - 1) / 2.0;
  const double pcy = (patch.height - 1) / 2.0;
  const int reach =
      static_cast<int>(std::hypot(patch.width, patch.height) * scale / 2) + 2;
  for (int y = static_cast<int>(cy) - reach; y <= cy + reach; ++y)
    for (int x = static_cast<int>(cx) - reach; x <= cx + reach; ++x) {
      if (x < 0 || y < 0 || x >= eye.width || y >= eye.height)
        continue;
      const double qx = x - cx;
      const double qy = y - cy;
      const int sx = static_cast<int>(std::lround(c * qx + s * qy + pcx));
      const int sy = static_cast<int>(std::lround(-s * qx + c * qy + pcy));
      if (sx < 0 || sy < 0 || sx >= patch.width || sy >= patch.height)
        continue;
      std::copy_n(patch.At(sx, sy), 3, eye.At(x, y));
    }
}

// A busy, high-contrast patch: a person's clothes, who moved.
StereoEye MoverPatch(int width, int height) {
  StereoEye patch = BlankEye(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int stripe = ((x / 9 + y / 13) % 2) * 190;
      PaintLevel(
          patch, x, y,
          std::clamp(30 + stripe + (Surface(x, y, 77) - 128) / 2, 0, 255), 30);
    }
  return patch;
}

// One case: the files of its pair and the correction that is right for it
// (undoing `warp`), or, for a case where refusing is the only right answer,
// none.
struct Case {
  std::string group;
  std::string name;
  std::string left;
  std::string right;
  KnownWarp warp;
  int width = 0;
  int height = 0;
};

// What one build of tandem-batch said.
struct Answer {
  bool refused = false;
  PairAlignment found;
  int dx = 0;
  std::string line;
};

double NumberAfter(const std::string &text, const std::string &key, bool &ok) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) {
    ok = false;
    return 0;
  }
  return std::strtod(text.c_str() + at + key.size(), nullptr);
}

Answer Ask(const std::string &batch, const Case &c) {
  const ProcessRun run =
      RunFresh({batch, "--auto-only", c.left, c.right}, true);
  Answer answer;
  answer.line = run.output.substr(0, run.output.find('\n'));
  if (run.output.find("warning: cannot align") != std::string::npos) {
    answer.refused = true;
    return answer;
  }
  bool ok = true;
  answer.dx = static_cast<int>(NumberAfter(run.output, "dX= ", ok));
  const double dialogDy = NumberAfter(run.output, "dY= ", ok);
  answer.found.verticalOffset = -dialogDy;
  answer.found.rotationDegrees = NumberAfter(run.output, "rotated ", ok);
  answer.found.scale = NumberAfter(run.output, "scaled ", ok) / 100;
  if (!ok)
    Fail("cannot read the report of " + batch + ": " + run.output);
  // The newer tool also gives its figures unrounded.
  bool exact = true;
  const double offset = NumberAfter(run.output, "fit: offset ", exact);
  const double degrees = NumberAfter(run.output, "px, rotation ", exact);
  const double scale = NumberAfter(run.output, ", scale ", exact);
  if (exact) {
    answer.found.verticalOffset = offset;
    answer.found.rotationDegrees = degrees;
    answer.found.scale = scale / 100;
  }
  answer.found.found = true;
  return answer;
}

enum class Verdict { kRight, kRefused, kWrong };

struct Tally {
  int right = 0;
  int refused = 0;
  int wrong = 0;
  // Within the accuracy asked for, as well as not grossly wrong.
  int withinGoal = 0;
  std::vector<double> corners, rotations, scales;
};

Verdict Judge(const Case &c, const Answer &a, Tally &tally) {
  if (a.refused) {
    ++tally.refused;
    return Verdict::kRefused;
  }
  const AlignmentError e = ErrorOf(a.found, c.warp, c.width, c.height);
  tally.corners.push_back(e.cornerPixels);
  tally.rotations.push_back(e.rotationDegrees);
  tally.scales.push_back(e.scale * 100);
  if (e.cornerPixels > kGrossCorner || e.rotationDegrees > kGrossRotation ||
      e.scale > kGrossScale) {
    ++tally.wrong;
    return Verdict::kWrong;
  }
  ++tally.right;
  if (e.cornerPixels <= kCornerGoal && e.rotationDegrees <= kRotationGoal &&
      e.scale <= kScaleGoal)
    ++tally.withinGoal;
  return Verdict::kRight;
}

const char *VerdictText(Verdict v) {
  return v == Verdict::kRight     ? "right"
         : v == Verdict::kRefused ? "refused"
                                  : "WRONG";
}

class CaseMaker {
public:
  explicit CaseMaker(std::string folder) : folder(std::move(folder)) {}

  // Writes the pair: the left eye warped by `warp` after `left` was made,
  // then both cut by 8 % of their size on every side, so that, as in a real
  // pair, the left eye has no border the warp left empty. The cut keeps the
  // centre, about which the warp turns.
  void Add(const std::string &group, const std::string &name,
           const StereoEye &left, const StereoEye &right, const KnownWarp &warp,
           int jpegQuality = 0) {
    const int marginX = left.width * 8 / 100;
    const int marginY = left.height * 8 / 100;
    Case c;
    c.group = group;
    c.name = name;
    c.warp = warp;
    c.width = left.width - 2 * marginX;
    c.height = left.height - 2 * marginY;
    const std::string stem = folder + "/case" + std::to_string(count++);
    c.left = stem + "_L.tga";
    c.right = stem + "_R.tga";
    WriteTga(c.left, Cut(WarpedEye(left, warp.degrees, warp.scale, warp.down),
                         marginX, marginY));
    WriteTga(c.right, Cut(right, marginX, marginY));
    if (jpegQuality > 0) {
      for (std::string *path : {&c.left, &c.right}) {
        const std::string jpeg = path->substr(0, path->size() - 4) + ".jpg";
        RunFresh(
            {"convert", *path, "-quality", std::to_string(jpegQuality), jpeg});
        fs::remove(*path);
        *path = jpeg;
      }
    }
    cases.push_back(c);
  }

  std::vector<Case> cases;

private:
  std::string folder;
  int count = 0;
};

std::string WarpName(const KnownWarp &w) {
  char text[96];
  std::snprintf(text, sizeof text, "%+.2f deg %.2f %% %+.1f px", w.degrees,
                w.scale * 100, w.down);
  return text;
}

void MakeCases(CaseMaker &maker, const StereoEye &sharedL,
               const StereoEye &sharedR, const StereoEye &sampleL,
               const StereoEye &sampleR, bool quick) {
  const struct {
    const char *name;
    const StereoEye &left;
    const StereoEye &right;
  } pairs[] = {{"shared", sharedL, sharedR}, {"sample", sampleL, sampleR}};
  const double shifts[] = {-20, -4.3, 11.25};
  const double rotations[] = {-2, -0.4, 1.2};
  const double scales[] = {0.98, 0.996, 1.011};
  const int step = quick ? 2 : 1;
  for (const auto &p : pairs)
    for (int i = 0; i < 3; i += step)
      for (int j = 0; j < 3; j += step)
        for (int k = 0; k < 3; k += step) {
          const KnownWarp w{rotations[j], scales[k], shifts[i]};
          maker.Add("known warps", std::string(p.name) + " " + WarpName(w),
                    p.left, p.right, w);
        }
  for (const auto &p : pairs)
    for (const double share : {0.05, -0.08, 0.1, -0.1}) {
      const KnownWarp w{0.5, 1.004, share * p.left.height};
      maker.Add("large offset", std::string(p.name) + " " + WarpName(w), p.left,
                p.right, w);
    }
  // Beyond 10 % of the height: right or refused.
  for (const double down : {150.0, 200.0, -150.0})
    maker.Add("offset beyond 10 %", "shared " + WarpName({0, 1, down}), sharedL,
              sharedR, {0, 1, down});
  const KnownWarp moderate{-0.8, 1.007, 6.5};
  for (const auto &p : pairs) {
    maker.Add("exposure, white balance", std::string(p.name) + " darker",
              Exposed(p.left, 0.6, 0.6, 0.6, 1), p.right, moderate);
    maker.Add("exposure, white balance", std::string(p.name) + " lighter",
              Exposed(p.left, 1.35, 1.35, 1.35, 0.8), p.right, moderate);
    maker.Add("exposure, white balance", std::string(p.name) + " warmer",
              Exposed(p.left, 0.8, 1, 1.2, 1), p.right, moderate);
    maker.Add("exposure, white balance", std::string(p.name) + " colder",
              Exposed(p.left, 1.25, 1, 0.75, 1.1), p.right, moderate);
    for (const int q : {50, 75})
      maker.Add("JPEG", std::string(p.name) + " quality " + std::to_string(q),
                p.left, p.right, moderate, q);
    for (const double sigma : {4.0, 8.0, 14.0})
      maker.Add("noise",
                std::string(p.name) + " sigma " +
                    std::to_string(static_cast<int>(sigma)),
                Noisy(p.left, sigma, 1), Noisy(p.right, sigma, 2), moderate);
    maker.Add("low texture", std::string(p.name) + " 10 % contrast",
              Noisy(Faded(p.left, 0.1), 1.5, 3),
              Noisy(Faded(p.right, 0.1), 1.5, 4), moderate);
    maker.Add("low texture", std::string(p.name) + " 4 % contrast",
              Noisy(Faded(p.left, 0.04), 1.5, 5),
              Noisy(Faded(p.right, 0.04), 1.5, 6), moderate);
  }
  // Two cameras side by side: another exposure, white balance, lens and
  // sensor noise, a JPEG each, and a small misalignment.
  const KnownWarp rigs[] = {
      {0.9, 1.012, -13}, {-1.6, 0.985, 9}, {0.3, 1.02, 4}};
  for (const auto &p : pairs)
    for (const KnownWarp &w : rigs)
      maker.Add("two cameras", std::string(p.name) + " " + WarpName(w),
                Noisy(Blurred(Exposed(p.left, 0.85, 1, 1.15, 0.9)), 3, 7),
                Noisy(p.right, 3, 8), w, 80);
  // Repeated texture and large disparities, rendered.
  const std::vector<Box> none;
  const std::vector<Box> nearBox = {{0.3, 0.3, 0.3, 0.35, -0.22 * 1200}};
  const Scene wallpaper =
      DepthScene(1200, 900, -30, -60, {{0.35, 0.35, 0.2, 0.2, -90}}, 21, true);
  const Scene deep = DepthScene(1200, 900, -20, -120, nearBox, 22);
  const Scene deepest = DepthScene(1200, 900, 0, -100,
                                   {{0.55, 0.2, 0.35, 0.5, -0.25 * 1200}}, 23);
  for (const KnownWarp &w :
       {KnownWarp{1.1, 1.006, -7}, KnownWarp{-0.6, 0.992, 15}}) {
    const auto [wl, wr] = Rendered(wallpaper);
    maker.Add("repeated texture", "wallpaper " + WarpName(w), wl, wr, w);
    const auto [dl, dr] = Rendered(deep);
    maker.Add("large disparity", "22 % of the width " + WarpName(w), dl, dr, w);
    const auto [el, er] = Rendered(deepest);
    maker.Add("large disparity", "25 % of the width " + WarpName(w), el, er, w);
  }
  // At 6 megapixels.
  const StereoEye bigL = Resized(sharedL, 2640, 2286);
  const StereoEye bigR = Resized(sharedR, 2640, 2286);
  const KnownWarp big[] = {{0.7, 1.006, 5.3},  {-1.9, 0.985, -17},
                           {0.05, 1.0002, 2},  {1.5, 1.015, -9.5},
                           {-0.3, 0.997, 23},  {2.5, 1.03, 0},
                           {-2.7, 0.97, 40.5}, {0.15, 1.001, -0.4}};
  for (int i = 0; i < (quick ? 3 : 8); ++i)
    maker.Add("6 megapixels", WarpName(big[i]), bigL, bigR, big[i]);
}

// The moved person: a busy patch at one place in the left eye, at another in
// the right one, turned 1.5 degrees and scaled 101 %; the right answer is
// the background's, whose left eye is also turned and shifted.
void MakeMovers(CaseMaker &maker, const StereoEye &left,
                const StereoEye &right) {
  const StereoEye patch = MoverPatch(left.width / 4, left.height * 2 / 5);
  const KnownWarp warp{-1.5, 0.99, 12};
  const double places[] = {0.2, 0.5, 0.8};
  const struct { double dx, dy; } moves[] = {{0.3, 0.04}, {-0.25, -0.08}};
  for (const auto &move : moves)
    for (const double py : places)
      for (const double px : places) {
        StereoEye l = left;
        StereoEye r = right;
        Pasted(l, patch, px * left.width, py * left.height, 0, 1);
        Pasted(r, patch, (px + move.dx) * left.width,
               (py + move.dy) * left.height, 1.5, 1.01);
        char name[64];
        std::snprintf(name, sizeof name, "at %.1f,%.1f moved %+.2f,%+.2f", px,
                      py, move.dx, move.dy);
        maker.Add("moved person", name, l, r, warp);
      }
}

struct Tool {
  std::string name;
  std::string path;
};

void AccuracyTable(const std::vector<Case> &cases,
                   const std::vector<Tool> &tools, bool listAll) {
  std::map<std::string, std::vector<Tally>> groups;
  std::vector<std::string> order;
  std::vector<Tally> overall(tools.size());
  for (const Case &c : cases) {
    if (!groups.count(c.group)) {
      order.push_back(c.group);
      groups[c.group].resize(tools.size());
    }
    std::string line = "  " + c.group + ": " + c.name + ":";
    bool show = listAll;
    for (std::size_t t = 0; t < tools.size(); ++t) {
      const Answer a = Ask(tools[t].path, c);
      Tally ignored;
      const Verdict v = Judge(c, a, groups[c.group][t]);
      Judge(c, a, overall[t]);
      Judge(c, a, ignored);
      line += " " + tools[t].name + " " + VerdictText(v);
      if (v == Verdict::kWrong) {
        show = true;
        line += " (" + a.line + ")";
      }
    }
    if (show)
      std::printf("%s\n", line.c_str());
  }
  std::printf("\n%-26s", "cases");
  for (const Tool &t : tools)
    std::printf(" | %-28s", (t.name + ": right/refused/WRONG").c_str());
  std::printf("\n");
  const auto row = [&](const std::string &name,
                       const std::vector<Tally> &tallies) {
    std::printf("%-26s", name.c_str());
    for (const Tally &t : tallies) {
      char cell[64];
      std::snprintf(cell, sizeof cell, "%3d / %3d / %3d  (%d in goal)", t.right,
                    t.refused, t.wrong, t.withinGoal);
      std::printf(" | %-28s", cell);
    }
    std::printf("\n");
  };
  for (const std::string &g : order)
    row(g + " (" +
            std::to_string(groups[g][0].right + groups[g][0].refused +
                           groups[g][0].wrong) +
            ")",
        groups[g]);
  row("all (" + std::to_string(cases.size()) + ")", overall);
  std::printf(
      "\nerrors of the answers given (median / 95 %% / 99 %% / max):\n");
  for (std::size_t t = 0; t < tools.size(); ++t) {
    const Tally &a = overall[t];
    std::printf("  %s: corner px %.3f / %.3f / %.3f / %.3f, rotation deg "
                "%.4f / %.4f / %.4f / %.4f, scale %% %.4f / %.4f / %.4f / "
                "%.4f\n",
                tools[t].name.c_str(), Quantile(a.corners, 0.5),
                Quantile(a.corners, 0.95), Quantile(a.corners, 0.99),
                Quantile(a.corners, 1), Quantile(a.rotations, 0.5),
                Quantile(a.rotations, 0.95), Quantile(a.rotations, 0.99),
                Quantile(a.rotations, 1), Quantile(a.scales, 0.5),
                Quantile(a.scales, 0.95), Quantile(a.scales, 0.99),
                Quantile(a.scales, 1));
    if (groups.count("6 megapixels")) {
      const Tally &six = groups["6 megapixels"][t];
      std::printf("  %s at 6 MP: corner px median %.3f, 99 %% %.3f; rotation "
                  "deg median %.4f, max %.4f; scale %% median %.4f, max "
                  "%.4f\n",
                  tools[t].name.c_str(), Quantile(six.corners, 0.5),
                  Quantile(six.corners, 0.99), Quantile(six.rotations, 0.5),
                  Quantile(six.rotations, 1), Quantile(six.scales, 0.5),
                  Quantile(six.scales, 1));
    }
  }
}

// `count` upright stems across the frame, each `width` of it wide, at one
// disparity: a plant in front of the scene, thinner than any tile.
std::vector<Box> Stems(int count, double width, double disparity) {
  std::vector<Box> stems;
  for (int i = 0; i < count; ++i)
    stems.push_back({0.05 + 0.9 * i / count, 0.1 + 0.03 * (i % 3), width,
                     0.45 + 0.02 * (i % 4), disparity});
  return stems;
}

// The share of the picture in front of the screen: pixels whose disparity
// is nearer than the one the window put at the screen.
void WindowFigure(const std::string &folder, const std::vector<Tool> &tools) {
  std::printf("\nstereo window on rendered scenes (share of the picture in "
              "front of the screen; goal at most 3 %%):\n");
  const struct {
    const char *name;
    std::vector<Box> boxes;
  } scenes[] = {
      {"one small near box", {{0.6, 0.15, 0.06, 0.08, -150}}},
      {"two near boxes",
       {{0.1, 0.5, 0.12, 0.2, -110}, {0.7, 0.2, 0.1, 0.1, -135}}},
      {"large near box", {{0.3, 0.25, 0.35, 0.4, -95}}},
      {"floor only", {}},
      {"thin near stems", Stems(14, 0.012, -150)},
      {"thin near stems, far floor", Stems(20, 0.008, -120)},
  };
  for (const auto &s : scenes) {
    const Scene scene = DepthScene(1280, 960, -25, -80, s.boxes, 31);
    const auto [left, right] = Rendered(scene);
    Case c;
    c.left = folder + "/window_L.tga";
    c.right = folder + "/window_R.tga";
    c.width = scene.width;
    c.height = scene.height;
    WriteTga(c.left, left);
    WriteTga(c.right, right);
    std::vector<double> sorted = scene.disparity;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-20s nearest 2 %% at %.0f px:", s.name,
                sorted[sorted.size() / 50]);
    for (const Tool &t : tools) {
      const Answer a = Ask(t.path, c);
      if (a.refused) {
        std::printf("  %s refused", t.name.c_str());
        continue;
      }
      const double inFront = static_cast<double>(
          std::count_if(scene.disparity.begin(), scene.disparity.end(),
                        [&](double d) { return d < a.dx - 0.5; }));
      std::printf("  %s window %d px, %.1f %% in front", t.name.c_str(), a.dx,
                  100 * inFront / scene.disparity.size());
    }
    std::printf("\n");
    fs::remove(c.left);
    fs::remove(c.right);
  }
}

StereoEye ReadMade(const std::string &path) {
  const StereoEye eye = ReadTgaEye(path);
  if (eye.bgr.empty())
    Fail("cannot read " + path);
  return eye;
}

// Runs each tool with --auto and the side-by-side layout, and counts the
// pixels of the left half that are black where the right half is not: the
// warp's border, where the left eye has no data.
void CropFigure(const std::vector<Case> &cases, const std::vector<Tool> &tools,
                const std::string &folder) {
  std::printf("\ncrop: pixels of the made pair without the left eye "
              "(black in the left half), over the warped cases:\n");
  for (const Tool &t : tools) {
    std::int64_t missing = 0;
    std::int64_t total = 0;
    double worst = 0;
    int made = 0;
    for (const Case &c : cases) {
      if (c.group != "known warps" && c.group != "6 megapixels")
        continue;
      const std::string out = folder + "/crop_sbs.tga";
      RunFresh({t.path, "--auto", "--layout", "sbs", c.left, c.right, out});
      const StereoEye sbs = ReadMade(out);
      fs::remove(out);
      const int half = sbs.width / 2;
      std::int64_t here = 0;
      for (int y = 0; y < sbs.height; ++y)
        for (int x = 0; x < half; ++x) {
          const std::uint8_t *l = sbs.At(x, y);
          const std::uint8_t *r = sbs.At(x + half, y);
          if (l[0] == 0 && l[1] == 0 && l[2] == 0 && (r[0] | r[1] | r[2]) != 0)
            ++here;
        }
      missing += here;
      total += std::int64_t{half} * sbs.height;
      worst = std::max(worst, 100.0 * here / (double(half) * sbs.height));
      ++made;
    }
    std::printf("  %s: %lld of %lld pixels (%.3f %%) over %d pairs, the most "
                "in one pair %.2f %%\n",
                t.name.c_str(), static_cast<long long>(missing),
                static_cast<long long>(total), 100.0 * missing / total, made,
                worst);
  }
}

std::string Shown(const Spread &s, const char *format) {
  char text[96];
  const std::string f =
      std::string(format) + " (" + format + " .. " + format + ")";
  std::snprintf(text, sizeof text, f.c_str(), s.median, s.low, s.high);
  return text;
}

// The time and peak memory --auto adds to a TGA anaglyph at 24 and 96
// megapixels: in every round each tool makes the anaglyph without --auto
// and with it, each a fresh process, so that the two meet the same load.
void Timing(const std::string &folder, const std::vector<Tool> &tools,
            const StereoEye &left, const StereoEye &right, int rounds) {
  const struct {
    const char *name;
    int width, height;
  } sizes[] = {{"24 MP", 6000, 4000}, {"96 MP", 12000, 8000}};
  std::printf("\ntime and peak memory of a TGA anaglyph, with --auto and "
              "without, fresh processes, %d rounds (median, lowest .. "
              "highest):\n",
              rounds);
  for (const auto &size : sizes) {
    const std::string l = folder + "/big_L.tga";
    const std::string r = folder + "/big_R.tga";
    const std::string out = folder + "/big_3D.tga";
    WriteTga(
        l, WarpedEye(Resized(left, size.width, size.height), 0.7, 1.006, 5.3));
    WriteTga(r, Resized(right, size.width, size.height));
    struct Figures {
      std::vector<double> plain, aligned, added, plainMiB, alignedMiB, ratio;
    };
    std::vector<Figures> figures(tools.size());
    for (int round = 0; round < rounds; ++round)
      for (std::size_t t = 0; t < tools.size(); ++t) {
        const ProcessRun a = RunFresh({tools[t].path, l, r, out});
        const ProcessRun b = RunFresh({tools[t].path, "--auto", l, r, out});
        Figures &f = figures[t];
        f.plain.push_back(a.seconds);
        f.aligned.push_back(b.seconds);
        f.added.push_back(b.seconds - a.seconds);
        f.plainMiB.push_back(a.peakMiB);
        f.alignedMiB.push_back(b.peakMiB);
        f.ratio.push_back(b.peakMiB / a.peakMiB);
      }
    for (std::size_t t = 0; t < tools.size(); ++t) {
      const Figures &f = figures[t];
      std::printf("  %s %s: without %s s, with --auto %s s; added %s s; peak "
                  "%s MiB without, %s MiB with, x %s\n",
                  size.name, tools[t].name.c_str(),
                  Shown(SpreadOf(f.plain), "%.3f").c_str(),
                  Shown(SpreadOf(f.aligned), "%.3f").c_str(),
                  Shown(SpreadOf(f.added), "%.3f").c_str(),
                  Shown(SpreadOf(f.plainMiB), "%.0f").c_str(),
                  Shown(SpreadOf(f.alignedMiB), "%.0f").c_str(),
                  Shown(SpreadOf(f.ratio), "%.2f").c_str());
    }
    // The time added as a share of the run without it, and against the
    // older tool's in the same rounds: figures the load moves less.
    const Figures &now = figures.back();
    std::vector<double> share(rounds);
    for (int i = 0; i < rounds; ++i)
      share[i] = now.added[i] / now.plain[i];
    std::printf("  %s now: added / without %s\n", size.name,
                Shown(SpreadOf(share), "%.2f").c_str());
    if (tools.size() > 1) {
      std::vector<double> against(rounds);
      for (int i = 0; i < rounds; ++i)
        against[i] = now.added[i] / figures.front().added[i];
      std::printf("  %s now: added / before's added %s\n", size.name,
                  Shown(SpreadOf(against), "%.2f").c_str());
    }
    fs::remove(l);
    fs::remove(r);
    fs::remove(out);
  }
}

} // namespace

int main(int argc, char **argv) {
  bool quick = false;
  bool listAll = false;
  int rounds = 5;
  std::string parts = "accuracy,movers,window,crop,timing";
  std::string folder = fs::temp_directory_path().string();
  std::vector<Tool> tools;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick")
      quick = true;
    else if (arg == "--list")
      listAll = true;
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--dir" && i + 1 < argc)
      folder = argv[++i];
    else if (arg == "--only" && i + 1 < argc)
      parts = argv[++i];
    else if (arg == "--before" && i + 1 < argc)
      tools.push_back({"before", fs::absolute(argv[++i]).string()});
    else
      Fail("usage: align_bench [--quick] [--list] [--rounds N] [--dir "
           "TEMPDIR] [--before OLD_TANDEM_BATCH] [--only "
           "accuracy,movers,window,crop,timing]");
  }
  tools.push_back({"now", TANDEM_BATCH});
  const StereoEye sharedL = ReadTgaEye(LUMIVEX_DATA_DIR "/aloe_L.tga");
  const StereoEye sharedR = ReadTgaEye(LUMIVEX_DATA_DIR "/aloe_R.tga");
  const StereoEye sampleL =
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_L.tga");
  const StereoEye sampleR =
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_R.tga");
  if (sharedL.bgr.empty() || sharedR.bgr.empty() || sampleL.bgr.empty() ||
      sampleR.bgr.empty())
    Fail("cannot read the stereo pairs");
  const std::string work =
      folder + "/align_bench." + std::to_string(static_cast<long>(getpid()));
  fs::create_directories(work);
  std::printf("load average at the start: %s on %u cores\n",
              MachineLoad().c_str(), std::thread::hardware_concurrency());
  const auto wanted = [&](const char *part) {
    return parts.find(part) != std::string::npos;
  };
  CaseMaker maker(work);
  if (wanted("accuracy") || wanted("crop"))
    MakeCases(maker, sharedL, sharedR, sampleL, sampleR, quick);
  if (wanted("accuracy")) {
    std::printf("\naccuracy and refusals (right: within %.1f px at the "
                "corners, %.2f deg, %.2f %%; in goal: within %.1f px, %.2f "
                "deg, %.2f %%):\n",
                kGrossCorner, kGrossRotation, kGrossScale * 100, kCornerGoal,
                kRotationGoal, kScaleGoal * 100);
    AccuracyTable(maker.cases, tools, listAll);
  }
  if (wanted("movers")) {
    CaseMaker movers(work + "/movers");
    fs::create_directories(work + "/movers");
    MakeMovers(movers, Resized(sharedL, 2564, 2220),
               Resized(sharedR, 2564, 2220));
    std::printf("\nmoved person (18 placements, the left eye turned -1.5 "
                "deg, 99 %%, 12 px down):\n");
    AccuracyTable(movers.cases, tools, true);
  }
  if (wanted("window"))
    WindowFigure(work, tools);
  if (wanted("crop"))
    CropFigure(maker.cases, tools, work);
  if (wanted("timing"))
    Timing(work, tools, sharedL, sharedR, rounds);
  std::printf("\nload average at the end: %s\n", MachineLoad().c_str());
  fs::remove_all(work);
  return 0;
}
