// The alignment finder's accuracy and speed. Accuracy: real lined-up pairs
// whose left eye is warped by known vertical shifts (-20..20 px), rotations
// (-2..2 degrees) and scales (98..102 %), every combination of a grid over
// those ranges, against the accuracy promised (corner residual under 0.5 px,
// rotation within 0.05 degrees, scale within 0.05 %). Speed: finding and
// applying the alignment of a 24-megapixel pair, as a ratio to reading its
// two files, medians over repeated runs with their range.

#include "batch/align/alignmentfinder.h"
#include "batch/align/autoalignment.h"
#include "batch/align/leftwarp.h"
#include "bench/benchsupport.h"
#include "image/lrmemorydc.h"
#include "image/tgacodec.h"
#include "image/tgafilereader.h"
#include "tests/align/alignmenterror.h"
#include "tests/align/stereoeye.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kCornerLimit = 0.5;
constexpr double kRotationLimit = 0.05;
constexpr double kScaleLimit = 0.0005;

[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "align_bench: %s\n", message.c_str());
  std::exit(1);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * (values.size() - 1))];
}

// Every combination of these, on each pair.
// clang-format off
const double kShifts[]    = {-20, -12.5, -4.3, 0, 3.7, 11.25, 20};
const double kRotations[] = {-2, -1.15, -0.4, 0, 0.35, 1.2, 2};
const double kScales[]    = {0.98, 0.9875, 0.996, 1, 1.0045, 1.011, 1.02};
// clang-format on

struct ErrorFigures {
  std::vector<double> corners, rotations, scales;
  int beyond = 0;

  void Add(const AlignmentError &e) {
    corners.push_back(e.cornerPixels);
    rotations.push_back(e.rotationDegrees);
    scales.push_back(e.scale * 100);
    if (e.cornerPixels >= kCornerLimit || e.rotationDegrees > kRotationLimit ||
        e.scale > kScaleLimit)
      ++beyond;
  }

  void Print(const char *against) const {
    std::printf("  against %s: %d beyond the limits\n", against, beyond);
    if (corners.empty())
      return;
    std::printf("    corner residual px:  median %.3f  95%% %.3f  max %.3f "
                "(limit %.2f)\n",
                Quantile(corners, 0.5), Quantile(corners, 0.95),
                Quantile(corners, 1), kCornerLimit);
    std::printf("    rotation error deg:  median %.4f  95%% %.4f  max %.4f "
                "(limit %.2f)\n",
                Quantile(rotations, 0.5), Quantile(rotations, 0.95),
                Quantile(rotations, 1), kRotationLimit);
    std::printf("    scale error %%:       median %.4f  95%% %.4f  max %.4f "
                "(limit %.2f)\n",
                Quantile(scales, 0.5), Quantile(scales, 0.95),
                Quantile(scales, 1), kScaleLimit * 100);
  }
};

void PrintFound(const char *what, const PairAlignment &found) {
  std::printf("  %s: offset %.3f px, rotation %.4f deg, scale %.4f %%, "
              "stereo window dx %d, %d of %d tiles\n",
              what, found.verticalOffset, found.rotationDegrees,
              found.scale * 100, found.horizontalShift, found.matchesUsed,
              found.matchesTried);
}

// The errors against a perfectly lined-up pair, which real pairs are only
// nearly, and against the pair's own alignment as found, which isolates how
// well the known warp is found.
void SweepAccuracy(const std::string &name, const StereoEye &left,
                   const StereoEye &right, bool quick) {
  std::printf("%s\n", name.c_str());
  const PairAlignment base = FindAlignment(left.View(), right.View());
  if (!base.found)
    Fail("the unwarped pair was not aligned");
  PrintFound("the pair itself", base);
  ErrorFigures lined, own;
  int cases = 0;
  int notFound = 0;
  const int step = quick ? 3 : 1;
  for (int i = 0; i < 7; i += step)
    for (int j = 0; j < 7; j += step)
      for (int k = 0; k < 7; k += step) {
        ++cases;
        const KnownWarp known{kRotations[j], kScales[k], kShifts[i]};
        const StereoEye warped =
            WarpedEye(left, known.degrees, known.scale, known.down);
        const PairAlignment found = FindAlignment(warped.View(), right.View());
        if (!found.found) {
          ++notFound;
          std::printf("  not found: shift %g rotation %g scale %g (%s)\n",
                      known.down, known.degrees, known.scale,
                      AlignmentFailureText(found.failure));
          continue;
        }
        const AlignmentError e = ErrorOf(found, known, left.width, left.height);
        if (e.cornerPixels >= kCornerLimit ||
            e.rotationDegrees > kRotationLimit || e.scale > kScaleLimit)
          std::printf("  beyond the limits: shift %g rotation %g scale %g: "
                      "corner %.3f px, rotation %.4f deg, scale %.4f %%\n",
                      known.down, known.degrees, known.scale, e.cornerPixels,
                      e.rotationDegrees, e.scale * 100);
        lined.Add(e);
        own.Add(ErrorOf(found, known, left.width, left.height, base));
      }
  std::printf("  %d cases, %d not found\n", cases, notFound);
  lined.Print("a lined-up pair");
  own.Print("the pair's own alignment");
}

// Bilinear enlargement, enough to make a large pair with the real one's
// content.
StereoEye Enlarged(const StereoEye &eye, int width, int height) {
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
        out.At(x, y)[k] =
            static_cast<std::uint8_t>(top * (1 - wy) + bottom * wy + 0.5);
      }
    }
  }
  return out;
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
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(header, 1, 18, f) != 18 ||
      std::fwrite(eye.bgr.data(), 1, eye.bgr.size(), f) != eye.bgr.size() ||
      std::fclose(f) != 0)
    Fail("cannot write " + path);
}

std::unique_ptr<LRMemoryDC> ReadCanvas(const std::string &path) {
  TgaFileReader reader;
  std::unique_ptr<LRMemoryDC> canvas;
  if (reader.Open(path.c_str()) != Outcome::kOk ||
      reader.ReadPicture(canvas, CanvasReuse::kReleaseFirst) != Outcome::kOk)
    Fail("cannot read " + path);
  return canvas;
}

PictureView ViewOf(const vMemoryDC &canvas) {
  return {reinterpret_cast<const std::uint8_t *>(canvas.Row(0)), canvas.Width(),
          canvas.Height(), std::size_t{4} * canvas.Width(), 4};
}

void MeasureSpeed(const StereoEye &left, const StereoEye &right,
                  const std::string &folder, int rounds) {
  constexpr int kWidth = 6000;
  constexpr int kHeight = 4000;
  const KnownWarp known{0.7, 1.006, 5.3};
  std::printf("\n24-megapixel pair: %d x %d, the shared pair enlarged, its "
              "left eye warped by %g deg, %g %%, %g px down\n",
              kWidth, kHeight, known.degrees, known.scale * 100, known.down);
  const std::string leftPath = folder + "/align_bench_L.tga";
  const std::string rightPath = folder + "/align_bench_R.tga";
  PairAlignment base;
  {
    const StereoEye bigRight = Enlarged(right, kWidth, kHeight);
    const StereoEye bigLeft = Enlarged(left, kWidth, kHeight);
    base = FindAlignment(bigLeft.View(), bigRight.View());
    if (!base.found)
      Fail("the large unwarped pair was not aligned");
    PrintFound("the unwarped pair", base);
    WriteTga(rightPath, bigRight);
    WriteTga(leftPath,
             WarpedEye(bigLeft, known.degrees, known.scale, known.down));
  }
  std::vector<double> reads, finds, warps, totals;
  PairAlignment found;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const auto leftCanvas = ReadCanvas(leftPath);
    const auto rightCanvas = ReadCanvas(rightPath);
    const auto read = std::chrono::steady_clock::now();
    found = FindAlignment(ViewOf(*leftCanvas), ViewOf(*rightCanvas));
    const AppliedAlignment applied =
        ApplyAlignment(found, AutoAlignMode::kFull, {}, 0, 0, kWidth, kHeight);
    const auto foundAt = std::chrono::steady_clock::now();
    if (applied.warpLeft) {
      LRMemoryDC warped(kWidth, kHeight);
      if (!warped.MakeStore())
        Fail("no memory for the warped picture");
      const PictureView to = ViewOf(warped);
      WarpLeftPicture(ViewOf(*leftCanvas),
                      {const_cast<std::uint8_t *>(to.pixels), to.width,
                       to.height, to.pitch, 4},
                      applied.warp);
    }
    const auto end = std::chrono::steady_clock::now();
    reads.push_back(Seconds(read - start));
    finds.push_back(Seconds(foundAt - read));
    warps.push_back(Seconds(end - foundAt));
    totals.push_back(Seconds(end - read) / Seconds(read - start));
  }
  std::filesystem::remove(leftPath);
  std::filesystem::remove(rightPath);

  const auto show = [](const char *what, const std::vector<double> &values) {
    const Spread s = SpreadOf(values);
    std::printf("  %-28s median %7.1f ms  (%.1f .. %.1f)\n", what,
                s.median * 1000, s.low * 1000, s.high * 1000);
  };
  std::printf("%d rounds:\n", rounds);
  show("reading both files", reads);
  show("finding the alignment", finds);
  show("warping the left picture", warps);
  std::vector<double> added(finds.size());
  for (std::size_t i = 0; i < finds.size(); ++i)
    added[i] = finds[i] + warps[i];
  show("alignment added", added);
  const Spread ratio = SpreadOf(totals);
  std::printf("  alignment / reading: median %.2f (%.2f .. %.2f); budget "
              "0.3 s: %s\n",
              ratio.median, ratio.low, ratio.high,
              SpreadOf(added).median <= 0.3 ? "met" : "NOT met");
  if (!found.found)
    Fail("the large pair was not aligned");
  PrintFound("the warped pair", found);
  for (const bool againstOwn : {false, true}) {
    const AlignmentError e = ErrorOf(found, known, kWidth, kHeight,
                                     againstOwn ? base : PairAlignment{});
    std::printf("  against %s: corner residual %.3f px, rotation error "
                "%.4f deg, scale error %.4f %%\n",
                againstOwn ? "the pair's own alignment" : "a lined-up pair",
                e.cornerPixels, e.rotationDegrees, e.scale * 100);
  }
}

} // namespace

int main(int argc, char **argv) {
  bool quick = false;
  int rounds = 7;
  std::string folder = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick")
      quick = true;
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--dir" && i + 1 < argc)
      folder = argv[++i];
    else
      Fail("usage: align_bench [--quick] [--rounds N] [--dir TEMPDIR]");
  }
  const StereoEye left = ReadTgaEye(LUMIVEX_DATA_DIR "/aloe_L.tga");
  const StereoEye right = ReadTgaEye(LUMIVEX_DATA_DIR "/aloe_R.tga");
  const StereoEye smallLeft =
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_L.tga");
  const StereoEye smallRight =
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_R.tga");
  if (left.bgr.empty() || right.bgr.empty() || smallLeft.bgr.empty() ||
      smallRight.bgr.empty())
    Fail("cannot read the stereo pairs");
  SweepAccuracy("shared aloe pair 1282 x 1110", left, right, quick);
  SweepAccuracy("sample pair 640 x 554", smallLeft, smallRight, quick);
  MeasureSpeed(left, right, folder, rounds);
  return 0;
}
