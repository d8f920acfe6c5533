#include "batch/align/alignmentfinder.h"

#include "batch/align/bandworkers.h"
#include "batch/align/greyimage.h"
#include "batch/align/tilecorrelator.h"
#include "batch/align/verticalfit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
// Levels are halved until the longer side is at most this, where one tile
// sees a quarter of the picture and the global shift is taken.
constexpr int kCoarsestSide = 256;
// Every level looks for the horizontal displacement as far as a tile allows,
// since a part of the scene smaller than a coarser level's tile may lie at
// another depth than its surroundings. The vertical one follows the coarser
// level's fit, so a finer level looks only this far around it.
constexpr int kWidestSearch = kTileSize / 2 - 2;
constexpr int kRefineRadius = 8;
// A tile's peak must be at least this high to count as a match: between
// unrelated pictures it stays below 0.22. On the coarsest level, where
// nothing predicts the displacement yet, the peak must also stand out from
// the rest of the surface, which repeated texture would not let it.
constexpr double kLeastStrength = 0.3;
constexpr double kLeastDistinctness = 1.5;
// A coarser tile's peak this high still suggests where to look.
constexpr double kLeastHintStrength = 0.15;
// Fewer matched tiles than this, or tiles bunched into a tenth of the picture
// either way, cannot pin down a rotation and a size.
constexpr int kLeastTiles = 12;
constexpr double kLeastSpread = 0.1;
// A fit beyond these is not a small rotation or size difference of one scene.
constexpr double kMostRotationDegrees = 6;
constexpr double kMostScaleChange = 0.06;
// The stereo window: the nearest 2 % of the matched tiles at the screen.
constexpr double kNearestShare = 0.02;

struct Level {
  GreyImage left;
  GreyImage right;
  int factor = 1; // full-size pixels per level pixel, either way
};

// A tile of one level: where it lies, and what it matched.
struct LevelTile {
  int x = 0; // top-left pixel of the left tile, in the level
  int y = 0;
  double centreX = 0; // full-size pixels from the picture's centre
  double centreY = 0;
  bool textured = false;
  bool peaked = false;  // a peak was found
  bool matched = false; // and it is high enough to count as a match
  double dx = 0;        // full-size pixels
  double dy = 0;
  double strength = 0;
};

struct LevelResult {
  std::vector<LevelTile> tiles;
  VerticalFit fit;
};

int WorkingFactor(int width, int height) {
  int factor = 1;
  while (std::int64_t{width / factor} * (height / factor) > kWorkingPixels)
    factor *= 2;
  return factor;
}

std::vector<LevelTile> TileGrid(const Level &level, int fullWidth,
                                int fullHeight) {
  const int width = level.left.Width();
  const int height = level.left.Height();
  const int across = (width - kTileSize) / kTileStep + 1;
  const int down = (height - kTileSize) / kTileStep + 1;
  const int marginX = (width - kTileSize - (across - 1) * kTileStep) / 2;
  const int marginY = (height - kTileSize - (down - 1) * kTileStep) / 2;
  std::vector<LevelTile> tiles;
  tiles.reserve(std::size_t(across) * down);
  const double middle = (kTileSize - 1) / 2.0;
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      LevelTile tile;
      tile.x = marginX + i * kTileStep;
      tile.y = marginY + j * kTileStep;
      tile.centreX =
          (tile.x + middle + 0.5) * level.factor - 0.5 - (fullWidth - 1) / 2.0;
      tile.centreY =
          (tile.y + middle + 0.5) * level.factor - 0.5 - (fullHeight - 1) / 2.0;
      tiles.push_back(tile);
    }
  return tiles;
}

template <typename Wanted>
const LevelTile *Nearest(const std::vector<LevelTile> &tiles, double x,
                         double y, Wanted wanted) {
  const LevelTile *nearest = nullptr;
  double distance = 0;
  for (const LevelTile &tile : tiles) {
    if (!wanted(tile))
      continue;
    const double d = std::hypot(tile.centreX - x, tile.centreY - y);
    if (!nearest || d < distance) {
      nearest = &tile;
      distance = d;
    }
  }
  return nearest;
}

// The shift of the whole coarsest level, from the largest centred square
// whose side is a power of two; no shift when it finds none.
void GlobalShift(const Level &level, double &dx, double &dy) {
  const int side = std::min(level.left.Width(), level.left.Height());
  int size = kTileSize;
  while (size * 2 <= side && size * 2 <= kCoarsestSide)
    size *= 2;
  const TileCorrelator correlator(size);
  TileCorrelator::Workspace workspace(size);
  const int x = (level.left.Width() - size) / 2;
  const int y = (level.left.Height() - size) / 2;
  const TileMatch match =
      correlator.Match(workspace, level.left, x, y, level.right, x, y,
                       size / 2 - 2, size / 2 - 2);
  dx = match.found ? match.dx : 0;
  dy = match.found ? match.dy : 0;
}

// Where a tile's content may lie in the right picture, in level pixels:
// the global shift (given in full-size pixels) on the coarsest level. On a
// finer one, vertically where the coarser level's fit puts it; horizontally,
// since that depends on the depth, where the nearest coarser tile found a peak,
// even one too low to count as a match (a small near object is only part of a
// coarse tile), and where the nearest matched one did.
std::vector<std::pair<double, double>> Predictions(const LevelTile &tile,
                                                   const LevelResult *coarser,
                                                   int factor, double globalDx,
                                                   double globalDy) {
  if (!coarser)
    return {{globalDx / factor, globalDy / factor}};
  const LevelTile *peaked = Nearest(
      coarser->tiles, tile.centreX, tile.centreY, [](const LevelTile &t) {
        return t.peaked && t.strength >= kLeastHintStrength;
      });
  const LevelTile *matched =
      Nearest(coarser->tiles, tile.centreX, tile.centreY,
              [](const LevelTile &t) { return t.matched; });
  std::vector<std::pair<double, double>> predictions;
  for (const LevelTile *from : {peaked, matched}) {
    if (!from)
      continue;
    const double dy = coarser->fit.fitted
                          ? coarser->fit.model.At(tile.centreX, tile.centreY)
                          : from->dy;
    if (predictions.empty() ||
        std::abs(predictions[0].first - from->dx / factor) > kRefineRadius / 2)
      predictions.push_back({from->dx / factor, dy / factor});
  }
  if (predictions.empty())
    predictions.push_back({globalDx / factor, globalDy / factor});
  return predictions;
}

// Matches every tile of `level` at each of its predictions and keeps the
// highest peak.
void MatchLevel(const Level &level, const LevelResult *coarser, double globalDx,
                double globalDy, int threads, std::vector<LevelTile> &tiles) {
  const TileCorrelator correlator(kTileSize);
  const int width = level.left.Width();
  const int height = level.left.Height();
  const int searchY = coarser ? kRefineRadius : kWidestSearch;
  RunInBands(
      static_cast<int>(tiles.size()), threads, 16, [&](int begin, int end) {
        TileCorrelator::Workspace workspace(kTileSize);
        for (int i = begin; i < end; ++i) {
          LevelTile &tile = tiles[i];
          bool tried = false;
          for (const auto &[predictX, predictY] :
               Predictions(tile, coarser, level.factor, globalDx, globalDy)) {
            const int wantX = tile.x + static_cast<int>(std::lround(predictX));
            const int wantY = tile.y + static_cast<int>(std::lround(predictY));
            const int rightX = std::clamp(wantX, 0, width - kTileSize);
            const int rightY = std::clamp(wantY, 0, height - kTileSize);
            if (std::abs(rightX - wantX) > kRefineRadius / 2 ||
                std::abs(rightY - wantY) > kRefineRadius / 2)
              continue;
            const TileMatch match = correlator.Match(
                workspace, level.left, tile.x, tile.y, level.right, rightX,
                rightY, kWidestSearch, searchY);
            tile.textured = tile.textured || !match.flat;
            if (!match.found || (tried && match.strength <= tile.strength))
              continue;
            tried = true;
            tile.peaked = true;
            tile.strength = match.strength;
            tile.matched = match.strength >= kLeastStrength &&
                           (coarser || match.strength >=
                                           kLeastDistinctness * match.runnerUp);
            tile.dx = (rightX - tile.x + match.dx) * level.factor;
            tile.dy = (rightY - tile.y + match.dy) * level.factor;
          }
        }
      });
}

VerticalFit FitLevel(const Level &level, const std::vector<LevelTile> &tiles,
                     std::vector<int> &fitted) {
  std::vector<TileShift> shifts;
  fitted.clear();
  for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
    const LevelTile &tile = tiles[i];
    if (!tile.matched)
      continue;
    shifts.push_back(
        {tile.centreX, tile.centreY, tile.dx, tile.dy, tile.strength});
    fitted.push_back(i);
  }
  return FitVerticalModel(shifts, 1.0 * level.factor);
}

double Spread(const std::vector<double> &values) {
  double sum = 0;
  double squares = 0;
  for (double v : values) {
    sum += v;
    squares += v * v;
  }
  const double n = static_cast<double>(values.size());
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

PairAlignment NotFound(AlignmentFailure failure, int tried = 0, int used = 0) {
  PairAlignment alignment;
  alignment.failure = failure;
  alignment.tilesTried = tried;
  alignment.tilesUsed = used;
  return alignment;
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
  case AlignmentFailure::kTooFewTiles:
    return "too few matched tiles";
  case AlignmentFailure::kBeyondLimits:
    return "the eyes differ by more than a small rotation and size";
  case AlignmentFailure::kNoMemory:
    return "not enough memory";
  }
  return "unknown";
}

namespace {

PairAlignment Align(const PictureView &left, const PictureView &right,
                    int threads) {
  if (left.width != right.width || left.height != right.height)
    return NotFound(AlignmentFailure::kSizesDiffer);
  const int width = left.width;
  const int height = left.height;
  const int factor = WorkingFactor(width, height);
  if (width / factor < 2 * kTileSize || height / factor < 2 * kTileSize)
    return NotFound(AlignmentFailure::kTooSmall);

  std::vector<Level> levels(1);
  levels[0].left = GreyImage::Downscaled(left, factor, threads);
  levels[0].right = GreyImage::Downscaled(right, factor, threads);
  levels[0].factor = factor;
  while (true) {
    const Level &last = levels.back();
    const int w = last.left.Width();
    const int h = last.left.Height();
    if (std::max(w, h) <= kCoarsestSide || std::min(w, h) / 2 < kTileSize)
      break;
    Level half;
    half.left = last.left.Halved();
    half.right = last.right.Halved();
    half.factor = last.factor * 2;
    levels.push_back(std::move(half));
  }

  double globalDx = 0;
  double globalDy = 0;
  GlobalShift(levels.back(), globalDx, globalDy);
  globalDx *= levels.back().factor;
  globalDy *= levels.back().factor;

  LevelResult coarser;
  LevelResult current;
  std::vector<int> fitted;
  for (int k = static_cast<int>(levels.size()) - 1; k >= 0; --k) {
    current.tiles = TileGrid(levels[k], width, height);
    MatchLevel(levels[k],
               k + 1 < static_cast<int>(levels.size()) ? &coarser : nullptr,
               globalDx, globalDy, threads, current.tiles);
    current.fit = FitLevel(levels[k], current.tiles, fitted);
    coarser = std::move(current);
  }
  const LevelResult &finest = coarser;

  const int tried = static_cast<int>(
      std::count_if(finest.tiles.begin(), finest.tiles.end(),
                    [](const LevelTile &t) { return t.textured; }));
  if (tried < kLeastTiles)
    return NotFound(AlignmentFailure::kFlat, tried);
  const VerticalFit &fit = finest.fit;
  if (!fit.fitted || fit.inlierCount < kLeastTiles)
    return NotFound(AlignmentFailure::kTooFewTiles, tried, fit.inlierCount);

  std::vector<const LevelTile *> used;
  for (std::size_t i = 0; i < fitted.size(); ++i)
    if (fit.inliers[i])
      used.push_back(&finest.tiles[fitted[i]]);
  std::vector<double> xs;
  std::vector<double> ys;
  for (const LevelTile *tile : used) {
    xs.push_back(tile->centreX);
    ys.push_back(tile->centreY);
  }
  if (Spread(xs) < kLeastSpread * width || Spread(ys) < kLeastSpread * height)
    return NotFound(AlignmentFailure::kTooFewTiles, tried, fit.inlierCount);

  // dy = offset + a x + b y, where a = s sin(angle) and b = s cos(angle) - 1
  // for the left picture turned by the angle and scaled by s.
  const double a = fit.model.perX;
  const double b = fit.model.perY;
  PairAlignment alignment;
  alignment.rotationDegrees = std::atan2(a, 1 + b) * 180 / std::numbers::pi;
  alignment.scale = std::hypot(a, 1 + b);
  alignment.verticalOffset = fit.model.offset;
  alignment.tilesTried = tried;
  alignment.tilesUsed = fit.inlierCount;
  if (std::abs(alignment.rotationDegrees) > kMostRotationDegrees ||
      std::abs(alignment.scale - 1) > kMostScaleChange)
    return NotFound(AlignmentFailure::kBeyondLimits, tried, fit.inlierCount);

  // The horizontal displacement left once the rotation and the scale have
  // moved the left picture: dx - (b x - a y).
  std::vector<double> remaining;
  for (const LevelTile *tile : used)
    remaining.push_back(tile->dx - (b * tile->centreX - a * tile->centreY));
  const std::size_t nearest = static_cast<std::size_t>(
      std::ceil(kNearestShare * static_cast<double>(remaining.size())));
  const std::size_t rank = nearest > 0 ? nearest - 1 : 0;
  std::nth_element(remaining.begin(), remaining.begin() + rank,
                   remaining.end());
  alignment.horizontalShift = static_cast<int>(std::lround(remaining[rank]));
  alignment.found = true;
  return alignment;
}

} // namespace

PairAlignment FindAlignment(const PictureView &left, const PictureView &right,
                            int threads) {
  try {
    return Align(left, right, threads);
  } catch (const std::bad_alloc &) {
    return NotFound(AlignmentFailure::kNoMemory);
  }
}

std::uint64_t AlignmentWorkBytes(int width, int height) {
  const int factor = WorkingFactor(width, height);
  const std::uint64_t working =
      std::uint64_t(width / factor) * std::uint64_t(height / factor);
  // Two eyes of floats; the coarser levels add a third, and the tiles, the
  // row sums and the transforms less than as much again.
  return 2 * 2 * sizeof(float) * working;
}
