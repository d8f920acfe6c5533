#include "batch/align/alignmentfinder.h"

#include "batch/align/bandworkers.h"
#include "batch/align/featurematcher.h"
#include "batch/align/greyimage.h"
#include "batch/align/siftfeatures.h"
#include "batch/align/stereowindow.h"
#include "batch/align/tilecorrelator.h"
#include "platform/usableprocessors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <malloc.h>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr int kTileSize = 64;
constexpr int kTileStep = kTileSize / 2;
// The working copy is downscaled by a power of two to at most this many
// pixels: enough tiles for a fit well within a pixel, at little cost.
constexpr std::int64_t kWorkingPixels = std::int64_t{2} << 20;
// The features are found on a copy halved to at most this many pixels:
// enough features for a robust first fit, found in a few tens of
// milliseconds.
constexpr std::int64_t kFeaturePixels = 160 * 1024;
// The stereo window is looked for on a copy of at most this many pixels.
constexpr std::int64_t kWindowPixels = 400 * 1024;
// The largest disparity a pair may have, and the largest vertical offset,
// as shares of the width and the height; a rotation adds to the latter.
constexpr double kMostDisparityShare = 0.3;
constexpr double kMostOffsetShare = 0.2;
constexpr double kMostFeatureTurn = 30 * std::numbers::pi / 180;
// The first fit's tolerance, in pixels of the features' copy.
constexpr double kFeatureTolerance = 1.5;
// A tile is looked for this far across around each place the features
// around it suggest, and this far up and down around the first fit.
constexpr int kTileSearchX = kTileSize / 2 - 2;
constexpr int kTileSearchY = 6;
// The features nearest a tile that suggest where to look for it, and the
// most places tried; suggestions closer than this (in working pixels) are
// one.
constexpr int kNearestFeatures = 8;
constexpr int kMostSuggestions = 3;
constexpr double kSameSuggestion = 12;
// A tile's peak must be at least this high to count as a match: between
// unrelated pictures it stays below 0.22.
constexpr double kLeastStrength = 0.3;
// Fewer agreeing matches than this, or under this share of all matches,
// are no evidence of a correction. Where a pair's first fit is right,
// nearly all its tiles match as it says (at least 87 % on every realistic
// case); under three quarters agreeing, the features have settled on a
// likeness of the wrong parts, as when the eyes are further apart than
// they are looked for. The pairs of a rig may each disagree a little more.
constexpr int kLeastMatches = 12;
constexpr double kLeastAgreeingShare = 0.75;
constexpr double kLeastAgreeingShareOfRig = 0.25;
// Matches bunched into this share of the picture's width or height (their
// standard deviation) cannot tell a rotation or a size.
constexpr double kLeastSpread = 0.1;
// The correction must leave at most this share of the vertical disparity
// that no correction leaves, unless that is already under half a pixel.
constexpr double kMostResidualShare = 0.75;
constexpr double kAlreadyLinedUp = 0.5;
// The stereo window: the nearest 2 % of the scene at the screen.
constexpr double kNearestShare = 0.02;

int FactorFor(int width, int height, std::int64_t most) {
  int factor = 1;
  while (std::int64_t{width / factor} * (height / factor) > most)
    factor *= 2;
  return factor;
}

// A grey copy of both eyes, each level pixel `factor` full-size ones.
struct Level {
  GreyImage left;
  GreyImage right;
  int factor = 1;
};

Level Halved(const Level &level) {
  return {level.left.Halved(), level.right.Halved(), level.factor * 2};
}

Level HalvedTo(const Level &level, std::int64_t most) {
  if (std::int64_t{level.left.Width()} * level.left.Height() <= most)
    return level;
  Level halved = Halved(level);
  while (std::int64_t{halved.left.Width()} * halved.left.Height() > most)
    halved = Halved(halved);
  return halved;
}

// Full-size pixels from the picture's centre, for a level pixel.
double FromCentre(double levelPixel, int factor, int fullSize) {
  return (levelPixel + 0.5) * factor - 0.5 - (fullSize - 1) / 2.0;
}

std::vector<TileShift> FeatureShifts(const Level &level, int width, int height,
                                     int threads) {
  const std::vector<FeatureSet> features =
      DetectFeatures({&level.left, &level.right}, threads);
  const double f = level.factor;
  const MatchGate gate{
      kMostDisparityShare * width / f,
      (kMostOffsetShare * height +
       std::sin(kMostRotationDegrees * std::numbers::pi / 180) * width / 2) /
          f,
      kMostFeatureTurn};
  std::vector<TileShift> shifts;
  for (const FeatureMatch &m : MatchFeatures(features[0], features[1], gate))
    shifts.push_back({FromCentre(m.left.x, level.factor, width),
                      FromCentre(m.left.y, level.factor, height),
                      (m.right.x - m.left.x) * f, (m.right.y - m.left.y) * f,
                      1});
  return shifts;
}

// The places across, in full-size pixels, the agreeing features nearest
// (x, y) suggest for its content in the right picture.
std::vector<double> Suggestions(const std::vector<TileShift> &features,
                                double x, double y, int factor) {
  std::vector<std::pair<double, double>> byDistance;
  byDistance.reserve(features.size());
  for (const TileShift &f : features)
    byDistance.push_back({std::hypot(f.x - x, f.y - y), f.dx});
  const std::size_t nearest =
      std::min<std::size_t>(kNearestFeatures, byDistance.size());
  std::partial_sort(byDistance.begin(), byDistance.begin() + nearest,
                    byDistance.end());
  std::vector<double> across;
  for (std::size_t i = 0; i < nearest; ++i)
    across.push_back(byDistance[i].second);
  std::sort(across.begin(), across.end());
  // Groups of nearly the same disparity, each by its median.
  std::vector<std::vector<double>> groups;
  for (const double dx : across) {
    if (groups.empty() || dx - groups.back().back() > kSameSuggestion * factor)
      groups.emplace_back();
    groups.back().push_back(dx);
  }
  std::sort(groups.begin(), groups.end(),
            [](const auto &a, const auto &b) { return a.size() > b.size(); });
  std::vector<double> suggestions;
  for (const auto &group : groups) {
    if (static_cast<int>(suggestions.size()) == kMostSuggestions)
      break;
    suggestions.push_back(group[group.size() / 2]);
  }
  return suggestions;
}

// Phase-correlated tiles of the working copy, each looked for where the
// first fit and the features around it say.
std::vector<TileShift> TileShifts(const Level &level, int width, int height,
                                  const VerticalModel &first,
                                  const std::vector<TileShift> &features,
                                  int threads) {
  const int w = level.left.Width();
  const int h = level.left.Height();
  const int across = (w - kTileSize) / kTileStep + 1;
  const int down = (h - kTileSize) / kTileStep + 1;
  const int marginX = (w - kTileSize - (across - 1) * kTileStep) / 2;
  const int marginY = (h - kTileSize - (down - 1) * kTileStep) / 2;
  const double f = level.factor;
  const double middle = (kTileSize - 1) / 2.0;
  std::vector<TileShift> tiles(std::size_t(across) * down);
  std::vector<std::uint8_t> matched(tiles.size(), 0);
  const TileCorrelator correlator(kTileSize);
  RunInBands(
      static_cast<int>(tiles.size()), threads, 16, [&](int begin, int end) {
        TileCorrelator::Workspace workspace(kTileSize);
        for (int i = begin; i < end; ++i) {
          const int x0 = marginX + (i % across) * kTileStep;
          const int y0 = marginY + (i / across) * kTileStep;
          const double cx = FromCentre(x0 + middle, level.factor, width);
          const double cy = FromCentre(y0 + middle, level.factor, height);
          const double predictY = first.At(cx, cy) / f;
          double strongest = 0;
          bool loaded = false;
          for (const double dx : Suggestions(features, cx, cy, level.factor)) {
            const int wantX = x0 + static_cast<int>(std::lround(dx / f));
            const int wantY = y0 + static_cast<int>(std::lround(predictY));
            const int rightX = std::clamp(wantX, 0, w - kTileSize);
            const int rightY = std::clamp(wantY, 0, h - kTileSize);
            if (std::abs(rightX - wantX) > kTileSearchX / 2 ||
                std::abs(rightY - wantY) > kTileSearchY / 2)
              continue;
            if (!loaded && !correlator.LoadLeft(workspace, level.left, x0, y0))
              break;
            loaded = true;
            const TileMatch match =
                correlator.Match(workspace, level.right, rightX, rightY,
                                 kTileSearchX, kTileSearchY);
            if (!match.found || match.strength < kLeastStrength ||
                match.strength <= strongest)
              continue;
            strongest = match.strength;
            tiles[i] = {cx, cy, (rightX - x0 + match.dx) * f,
                        (rightY - y0 + match.dy) * f, match.strength};
            matched[i] = 1;
          }
        }
      });
  std::vector<TileShift> found;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (matched[i])
      found.push_back(tiles[i]);
  return found;
}

double Spread(const std::vector<TileShift> &shifts,
              const std::vector<bool> &chosen, bool across) {
  double sum = 0;
  double squares = 0;
  double n = 0;
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    if (!chosen[i])
      continue;
    const double v = across ? shifts[i].x : shifts[i].y;
    sum += v;
    squares += v * v;
    n += 1;
  }
  if (n == 0)
    return 0;
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

double MedianResidual(const std::vector<TileShift> &shifts,
                      const VerticalModel &model) {
  std::vector<double> residuals;
  residuals.reserve(shifts.size());
  for (const TileShift &s : shifts)
    residuals.push_back(std::abs(s.dy - model.At(s.x, s.y)));
  if (residuals.empty())
    return 0;
  std::nth_element(residuals.begin(), residuals.begin() + residuals.size() / 2,
                   residuals.end());
  return residuals[residuals.size() / 2];
}

PairAlignment NotFound(AlignmentFailure failure, int tried = 0, int used = 0) {
  PairAlignment alignment;
  alignment.failure = failure;
  alignment.matchesTried = tried;
  alignment.matchesUsed = used;
  return alignment;
}

// The rotation and scale the model's first-order terms stand for: dy = a x
// + b y, where a = s sin(angle) and b = s cos(angle) - 1 for the left
// picture turned by the angle and scaled by s.
void SetRotationAndScale(PairAlignment &alignment) {
  const double a = alignment.model.perX;
  const double b = alignment.model.perY;
  alignment.rotationDegrees = std::atan2(a, 1 + b) * 180 / std::numbers::pi;
  alignment.scale = std::hypot(a, 1 + b);
  alignment.verticalOffset = alignment.model.offset;
}

bool WithinLimits(const PairAlignment &alignment, int width, int height) {
  if (std::abs(alignment.rotationDegrees) > kMostRotationDegrees ||
      std::abs(alignment.scale - 1) > kMostScaleChange)
    return false;
  const double x = width / 2.0;
  const double y = height / 2.0;
  const double keystone = std::abs(alignment.model.perXY) * x * y +
                          std::abs(alignment.model.perYY) * y * y;
  return keystone <= kMostKeystoneShare * height;
}

// Checks a fit against the matches it was made from: enough agree (at
// least `leastShare` of them), they spread over the picture (else only the
// offset is fitted), the fit leaves less vertical disparity than no
// correction, and keeps within the limits.
PairAlignment Checked(const std::vector<TileShift> &shifts, double tolerance,
                      ModelTerms terms, int width, int height,
                      double leastShare) {
  const int tried = static_cast<int>(shifts.size());
  VerticalFit fit = FitVerticalModel(shifts, tolerance, terms);
  if (!fit.fitted || fit.inlierCount < kLeastMatches ||
      fit.inlierCount < leastShare * tried)
    return NotFound(AlignmentFailure::kTooFewMatches, tried, fit.inlierCount);
  PairAlignment alignment;
  alignment.terms = terms;
  if (terms != ModelTerms::kOffset &&
      (Spread(shifts, fit.inliers, true) < kLeastSpread * width ||
       Spread(shifts, fit.inliers, false) < kLeastSpread * height)) {
    fit = FitVerticalModel(shifts, tolerance, ModelTerms::kOffset);
    if (!fit.fitted || fit.inlierCount < kLeastMatches ||
        fit.inlierCount < leastShare * tried)
      return NotFound(AlignmentFailure::kTooFewMatches, tried, fit.inlierCount);
    alignment.terms = ModelTerms::kOffset;
    alignment.reduced = true;
  }
  alignment.model = fit.model;
  alignment.matchesTried = tried;
  alignment.matchesUsed = fit.inlierCount;
  alignment.residual = MedianResidual(shifts, fit.model);
  alignment.residualBefore = MedianResidual(shifts, VerticalModel{});
  SetRotationAndScale(alignment);
  if (alignment.residualBefore > kAlreadyLinedUp &&
      alignment.residual > kMostResidualShare * alignment.residualBefore) {
    alignment.failure = AlignmentFailure::kNotBetter;
    return alignment;
  }
  if (!WithinLimits(alignment, width, height)) {
    alignment.failure = AlignmentFailure::kBeyondLimits;
    return alignment;
  }
  alignment.found = true;
  return alignment;
}

// The window from the scene's disparities; without enough pixels matched,
// from the agreeing matches'.
int WindowShift(const Level &working, const PairAlignment &alignment,
                const std::vector<TileShift> &shifts, int width, int height,
                int threads) {
  const VerticalModel &m = alignment.model;
  std::vector<double> remaining;
  for (const TileShift &s : shifts)
    if (std::abs(s.dy - m.At(s.x, s.y)) <= 2.0 * working.factor)
      remaining.push_back(s.dx - (m.perY * s.x - m.perX * s.y));
  if (remaining.empty())
    for (const TileShift &s : shifts)
      remaining.push_back(s.dx - (m.perY * s.x - m.perX * s.y));
  std::sort(remaining.begin(), remaining.end());
  const double nearestMatch =
      remaining[static_cast<std::size_t>(kNearestShare * remaining.size())];
  // The range looked in: that of the matches, and on the near side, where
  // the matches are the fewest (thin or small near things match no tile),
  // half as far again and at least an eighth of the width further.
  const double low = remaining.front();
  const double high = remaining.back();
  const double reach = std::max(high - low, 0.02 * width);
  const Level level = HalvedTo(working, kWindowPixels);
  WindowSearch search;
  search.factor = level.factor;
  search.fullWidth = width;
  search.fullHeight = height;
  search.vertical = m;
  search.lowestDx = std::max(low - std::max(0.5 * reach, 0.125 * width),
                             -kMostDisparityShare * width);
  search.highestDx = std::min(high + 0.25 * reach, kMostDisparityShare * width);
  search.threads = threads;
  const std::optional<double> nearest =
      NearestDisparity(level.left, level.right, search, kNearestShare);
  return static_cast<int>(std::lround(nearest.value_or(nearestMatch)));
}

struct Matched {
  PairMatches matches;
  Level working;
  // The features the first fit agrees with.
  std::vector<TileShift> features;
};

Matched Match(const EyeRows &left, const EyeRows &right,
              const AlignmentRequest &request) {
  Matched matched;
  PairMatches &out = matched.matches;
  out.width = left.Width();
  out.height = left.Height();
  if (left.Width() != right.Width() || left.Height() != right.Height()) {
    out.failure = AlignmentFailure::kSizesDiffer;
    return matched;
  }
  const int width = left.Width();
  const int height = left.Height();
  const int factor = FactorFor(width, height, kWorkingPixels);
  if (width / factor < 2 * kTileSize || height / factor < 2 * kTileSize) {
    out.failure = AlignmentFailure::kTooSmall;
    return matched;
  }
  Level &working = matched.working;
  const int cores = request.threads > 0 ? request.threads : UsableProcessors();
  RunInBands(2, cores, 1, [&](int begin, int end) {
    const int threads = std::max(1, cores / 2);
    for (int eye = begin; eye < end; ++eye)
      (eye == 0 ? working.left : working.right) =
          GreyImage::Downscaled(eye == 0 ? left : right, factor, threads);
  });
  working.factor = factor;
  const Level small = HalvedTo(working, kFeaturePixels);
  const std::vector<TileShift> features =
      FeatureShifts(small, width, height, request.threads);
  if (static_cast<int>(features.size()) < kLeastMatches) {
    out.failure = features.empty() ? AlignmentFailure::kFlat
                                   : AlignmentFailure::kTooFewMatches;
    out.shifts = features;
    return matched;
  }
  const VerticalFit first = FitVerticalModel(
      features, kFeatureTolerance * small.factor, ModelTerms::kSimilarity);
  if (!first.fitted || first.inlierCount < kLeastMatches) {
    out.failure = AlignmentFailure::kTooFewMatches;
    out.shifts = features;
    return matched;
  }
  for (std::size_t i = 0; i < features.size(); ++i)
    if (first.inliers[i])
      matched.features.push_back(features[i]);
  // Where the first fit is wrong, the tiles find nothing where it says.
  out.shifts = TileShifts(working, width, height, first.model, matched.features,
                          request.threads);
  if (static_cast<int>(out.shifts.size()) < kLeastMatches)
    out.failure = AlignmentFailure::kTooFewMatches;
  return matched;
}

double ToleranceFor(const PairMatches &matches) {
  return matches.width > 0
             ? FactorFor(matches.width, matches.height, kWorkingPixels)
             : 1.0;
}

PairAlignment Align(const EyeRows &left, const EyeRows &right,
                    const AlignmentRequest &request) {
  Matched matched = Match(left, right, request);
  const PairMatches &matches = matched.matches;
  const int tried = static_cast<int>(matches.shifts.size());
  if (matches.failure != AlignmentFailure::kNone)
    return NotFound(matches.failure, tried);
  const int width = left.Width();
  const int height = left.Height();
  PairAlignment alignment;
  if (request.given) {
    alignment.model = *request.given;
    alignment.terms = request.terms;
    alignment.matchesTried = tried;
    alignment.residual = MedianResidual(matches.shifts, *request.given);
    alignment.residualBefore = MedianResidual(matches.shifts, VerticalModel{});
    for (const TileShift &s : matches.shifts)
      if (std::abs(s.dy - request.given->At(s.x, s.y)) <= ToleranceFor(matches))
        ++alignment.matchesUsed;
    SetRotationAndScale(alignment);
    alignment.found = true;
  } else {
    alignment = Checked(matches.shifts, ToleranceFor(matches), request.terms,
                        width, height, kLeastAgreeingShare);
    if (alignment.failure != AlignmentFailure::kNone)
      return alignment;
  }
  alignment.horizontalShift =
      WindowShift(matched.working, alignment, matches.shifts, width, height,
                  request.threads);
  return alignment;
}

// Blocks of this size and more go back to the system as soon as they are
// freed. By glibc's own rule each such block freed would raise the size it
// maps from the system, so that the ones made after it (the window's, the
// threads') would be kept in the threads' heaps for the rest of the run.
constexpr std::size_t kLargeBlock = 256 << 10;

void GiveLargeBlocksBack() {
#if defined(__GLIBC__)
  static const bool once = mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1;
  (void)once;
#endif
}

} // namespace

const char *AlignmentFailureText(AlignmentFailure failure) {
  switch (failure) {
  case AlignmentFailure::kNone:
    return "aligned";
  case AlignmentFailure::kSizesDiffer:
    return "the pictures differ in size";
  case AlignmentFailure::kTooSmall:
    return "the pictures are too small";
  case AlignmentFailure::kFlat:
    return "the pictures are too flat";
  case AlignmentFailure::kTooFewMatches:
    return "too few matches agree";
  case AlignmentFailure::kNotBetter:
    return "the correction would not line the eyes up better";
  case AlignmentFailure::kBeyondLimits:
    return "the eyes differ by more than a small rotation and size";
  case AlignmentFailure::kNoMemory:
    return "not enough memory";
  }
  return "unknown";
}

PairMatches MatchPair(const EyeRows &left, const EyeRows &right,
                      const AlignmentRequest &request) {
  GiveLargeBlocksBack();
  try {
    return Match(left, right, request).matches;
  } catch (const std::bad_alloc &) {
    PairMatches none;
    none.failure = AlignmentFailure::kNoMemory;
    return none;
  }
}

PairAlignment FindAlignment(const EyeRows &left, const EyeRows &right,
                            const AlignmentRequest &request) {
  GiveLargeBlocksBack();
  try {
    return Align(left, right, request);
  } catch (const std::bad_alloc &) {
    return NotFound(AlignmentFailure::kNoMemory);
  }
}

PairAlignment FitPairs(const std::vector<PairMatches> &pairs,
                       ModelTerms terms) {
  std::vector<TileShift> all;
  int width = 0;
  int height = 0;
  double tolerance = 1;
  for (const PairMatches &pair : pairs) {
    if (pair.failure != AlignmentFailure::kNone)
      continue;
    all.insert(all.end(), pair.shifts.begin(), pair.shifts.end());
    width = pair.width;
    height = pair.height;
    tolerance = ToleranceFor(pair);
  }
  if (all.empty())
    return NotFound(AlignmentFailure::kTooFewMatches);
  return Checked(all, tolerance, terms, width, height,
                 kLeastAgreeingShareOfRig);
}

std::uint64_t AlignmentWorkBytes(int width, int height) {
  const int factor = FactorFor(width, height, kWorkingPixels);
  const std::uint64_t working =
      std::uint64_t(width / factor) * std::uint64_t(height / factor);
  // Two eyes of floats; the coarser levels add a third, and the tiles, the
  // row sums and the transforms less than as much again.
  return 2 * 2 * sizeof(float) * working;
}
