/*
 * Fits a vertical displacement model to matches, some of which may be wrong. Random minimal
 * samples are each solved exactly, and the model whose agreeing matches are spread widest over the
 * grid becomes the starting point. Rounds of choosing matches within a band, solving by weighted
 * least squares and narrowing the band then refine it. Sampling and refinement share one solver,
 * which works in scaled coordinates; residuals are measured in pixels with the model scaled back.
 * A step that cannot go on returns the result still marked as not fitted.
 */
#include "batch/align/verticalfit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr int kSamples = 400;
constexpr int kRefinements = 4;
constexpr int kMostTerms = 5;
constexpr int kGridCells = 8;
// The median absolute deviation of normally distributed residuals times this
// is their standard deviation.
constexpr double kMadToSigma = 1.4826;
// Positions are taken in thousands of pixels, which keeps the systems well
// conditioned.
constexpr double kUnit = 1000;

using Row = std::array<double, kMostTerms>;

// splitmix64: a fixed sequence, so a fit never depends on the run.
class SampleSequence {
public:
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // `count` must be above zero, as it is the divisor.
  int Below(int count) { return static_cast<int>(Next() % count); }

private:
  std::uint64_t state = 0x5EED;
};

// The order matters: a fit with n terms uses the first n, so 1, 3 and 5 must stay the offset, the
// linear and the quadratic sets.
Row Terms(const TileShift &t) {
  const double x = t.x / kUnit;
  const double y = t.y / kUnit;
  return {1, x, y, x * y, y * y};
}

// Undoes the scaling of Terms: a coefficient of 2 on x y becomes 0.000002 per square pixel. Terms
// left out of the fit are zero in the row and stay zero.
VerticalModel ModelOf(const Row &c) {
  return {c[0], c[1] / kUnit, c[2] / kUnit, c[3] / (kUnit * kUnit),
          c[4] / (kUnit * kUnit)};
}

// Solves the n x n system (the last column the right-hand side) by
// elimination with partial pivoting; nothing for a singular one.
std::optional<Row>
Solve(std::array<std::array<double, kMostTerms + 1>, kMostTerms> m, int n) {
  for (int column = 0; column < n; ++column) {
    int pivot = column;
    for (int row = column + 1; row < n; ++row)
      if (std::abs(m[row][column]) > std::abs(m[pivot][column]))
        pivot = row;
    // An absolute limit, so it depends on the scale of the positions and, in least squares, on the
    // weights.
    if (std::abs(m[pivot][column]) < 1e-12)
      return std::nullopt;
    std::swap(m[column], m[pivot]);
    // Clears the column above the pivot as well as below, which leaves a diagonal system that
    // needs no back substitution.
    for (int row = 0; row < n; ++row) {
      if (row == column)
        continue;
      const double factor = m[row][column] / m[column][column];
      for (int k = column; k <= n; ++k)
        m[row][k] -= factor * m[column][k];
    }
  }
  Row solved{};
  for (int i = 0; i < n; ++i)
    solved[i] = m[i][n] / m[i][i];
  return solved;
}

// Weighted least squares over the chosen matches (all when `chosen` is
// empty).
std::optional<VerticalModel> LeastSquares(const std::vector<TileShift> &tiles,
                                          const std::vector<int> &chosen,
                                          int n) {
  std::array<std::array<double, kMostTerms + 1>, kMostTerms> m{};
  for (const int i : chosen) {
    const TileShift &t = tiles[i];
    const Row v = Terms(t);
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c)
        m[r][c] += t.weight * v[r] * v[c];
      m[r][n] += t.weight * v[r] * t.dy;
    }
  }
  const auto solved = Solve(m, n);
  if (!solved)
    return std::nullopt;
  return ModelOf(*solved);
}

double Residual(const VerticalModel &model, const TileShift &t) {
  return std::abs(t.dy - model.At(t.x, t.y));
}

// The cell of the 8 x 8 grid over the matches' extent that each lies in.
std::vector<int> Cells(const std::vector<TileShift> &tiles) {
  double left = tiles[0].x, right = left, top = tiles[0].y, bottom = top;
  for (const TileShift &t : tiles) {
    left = std::min(left, t.x);
    right = std::max(right, t.x);
    top = std::min(top, t.y);
    bottom = std::max(bottom, t.y);
  }
  const auto cell = [](double v, double low, double high) {
    if (high <= low)
      return 0;
    // The largest value gives exactly 8 and is brought back into the last cell, 7.
    return std::clamp(static_cast<int>((v - low) / (high - low) * kGridCells),
                      0, kGridCells - 1);
  };
  std::vector<int> cells;
  cells.reserve(tiles.size());
  for (const TileShift &t : tiles)
    cells.push_back(cell(t.y, top, bottom) * kGridCells +
                    cell(t.x, left, right));
  return cells;
}

// The root favours spread: a weight of 16 in one cell scores 4, but 1 in each of 16 cells scores
// 16. Weights must not be negative.
double Coverage(const VerticalModel &model, const std::vector<TileShift> &tiles,
                const std::vector<int> &cells, double tolerance) {
  std::array<double, kGridCells * kGridCells> weights{};
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (Residual(model, tiles[i]) <= tolerance)
      weights[cells[i]] += tiles[i].weight;
  double score = 0;
  for (const double w : weights)
    score += std::sqrt(w);
  return score;
}

} // namespace

VerticalFit FitVerticalModel(const std::vector<TileShift> &tiles,
                             double tolerance, ModelTerms terms) {
  VerticalFit fit;
  const int n = static_cast<int>(terms);
  const int count = static_cast<int>(tiles.size());
  fit.inliers.assign(tiles.size(), false);
  // Also keeps an empty list from Cells, which reads the first match.
  if (count < n)
    return fit;

  const std::vector<int> cells = Cells(tiles);
  SampleSequence sequence;
  double bestScore = -1;
  VerticalModel best;
  for (int sample = 0; sample < kSamples; ++sample) {
    std::array<int, kMostTerms> picked{};
    bool distinct = true;
    // Stops at the first repeat, since the same match twice gives two equal rows and a singular
    // system.
    for (int k = 0; k < n && distinct; ++k) {
      picked[k] = sequence.Below(count);
      for (int j = 0; j < k; ++j)
        distinct = distinct && picked[j] != picked[k];
    }
    if (!distinct)
      continue;
    std::array<std::array<double, kMostTerms + 1>, kMostTerms> m{};
    for (int r = 0; r < n; ++r) {
      const Row v = Terms(tiles[picked[r]]);
      for (int c = 0; c < n; ++c)
        m[r][c] = v[c];
      m[r][n] = tiles[picked[r]].dy;
    }
    const auto solved = Solve(m, n);
    if (!solved)
      continue;
    const VerticalModel model = ModelOf(*solved);
    const double score = Coverage(model, tiles, cells, tolerance);
    if (score > bestScore) {
      bestScore = score;
      best = model;
    }
  }
  // Still -1 when no sample could be solved, and 0 when no weight agreed with a model.
  if (bestScore <= 0)
    return fit;

  double band = tolerance;
  std::vector<int> chosen;
  // Chooses from all the matches, not the last choice, so one dropped earlier can return as the
  // model improves.
  const auto choose = [&] {
    chosen.clear();
    for (int i = 0; i < count; ++i)
      if (Residual(best, tiles[i]) <= band)
        chosen.push_back(i);
    return static_cast<int>(chosen.size()) >= n;
  };
  for (int round = 0; round < kRefinements; ++round) {
    if (!choose())
      return fit;
    const auto refined = LeastSquares(tiles, chosen, n);
    if (!refined)
      return fit;
    best = *refined;
    std::vector<double> residuals;
    for (const int i : chosen)
      residuals.push_back(Residual(best, tiles[i]));
    std::nth_element(residuals.begin(),
                     residuals.begin() + residuals.size() / 2, residuals.end());
    const double spread = kMadToSigma * residuals[residuals.size() / 2];
    // With a tolerance of 2 and a median of 0.1, three spreads are about 0.44, raised to the floor
    // of 0.5.
    band = std::clamp(3 * spread, tolerance / 4, tolerance);
  }
  // The last round changed both the model and the band, so the choice is made anew before the
  // final solve.
  if (!choose())
    return fit;
  const auto last = LeastSquares(tiles, chosen, n);
  if (!last)
    return fit;
  fit.fitted = true;
  fit.model = *last;
  fit.band = band;
  for (const int i : chosen)
    fit.inliers[i] = true;
  fit.inlierCount = static_cast<int>(chosen.size());
  return fit;
}
