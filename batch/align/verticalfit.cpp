#include "batch/align/verticalfit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr int kSamples = 300;
constexpr int kRefinements = 4;
// The median absolute deviation of normally distributed residuals times this
// is their standard deviation.
constexpr double kMadToSigma = 1.4826;

// splitmix64: a fixed sequence, so a fit never depends on the run.
class SampleSequence {
public:
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int count) { return static_cast<int>(Next() % count); }

private:
  std::uint64_t state = 0x5EED;
};

// Solves the 3 x 3 system by elimination with partial pivoting; nothing for
// a singular one.
std::optional<std::array<double, 3>>
Solve(std::array<std::array<double, 4>, 3> m) {
  for (int column = 0; column < 3; ++column) {
    int pivot = column;
    for (int row = column + 1; row < 3; ++row)
      if (std::abs(m[row][column]) > std::abs(m[pivot][column]))
        pivot = row;
    if (std::abs(m[pivot][column]) < 1e-12)
      return std::nullopt;
    std::swap(m[column], m[pivot]);
    for (int row = 0; row < 3; ++row) {
      if (row == column)
        continue;
      const double factor = m[row][column] / m[column][column];
      for (int k = column; k < 4; ++k)
        m[row][k] -= factor * m[column][k];
    }
  }
  return std::array<double, 3>{m[0][3] / m[0][0], m[1][3] / m[1][1],
                               m[2][3] / m[2][2]};
}

// Weighted least squares over the chosen tiles. Positions are taken in
// thousands of pixels, which keeps the system well conditioned.
std::optional<VerticalModel> LeastSquares(const std::vector<TileShift> &tiles,
                                          const std::vector<bool> &chosen) {
  std::array<std::array<double, 4>, 3> m{};
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (!chosen[i])
      continue;
    const TileShift &t = tiles[i];
    const double v[3] = {1, t.x / 1000, t.y / 1000};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        m[r][c] += t.weight * v[r] * v[c];
      m[r][3] += t.weight * v[r] * t.dy;
    }
  }
  const auto solved = Solve(m);
  if (!solved)
    return std::nullopt;
  return VerticalModel{(*solved)[0], (*solved)[1] / 1000, (*solved)[2] / 1000};
}

std::optional<VerticalModel>
ThroughThree(const TileShift &a, const TileShift &b, const TileShift &c) {
  std::array<std::array<double, 4>, 3> m{};
  const TileShift *three[3] = {&a, &b, &c};
  for (int r = 0; r < 3; ++r)
    m[r] = {1, three[r]->x / 1000, three[r]->y / 1000, three[r]->dy};
  const auto solved = Solve(m);
  if (!solved)
    return std::nullopt;
  return VerticalModel{(*solved)[0], (*solved)[1] / 1000, (*solved)[2] / 1000};
}

double Residual(const VerticalModel &model, const TileShift &t) {
  return std::abs(t.dy - model.At(t.x, t.y));
}

} // namespace

VerticalFit FitVerticalModel(const std::vector<TileShift> &tiles,
                             double tolerance) {
  VerticalFit fit;
  const int count = static_cast<int>(tiles.size());
  fit.inliers.assign(tiles.size(), false);
  if (count < 3)
    return fit;

  SampleSequence sequence;
  double bestScore = -1;
  VerticalModel best;
  for (int sample = 0; sample < kSamples; ++sample) {
    const int a = sequence.Below(count);
    const int b = sequence.Below(count);
    const int c = sequence.Below(count);
    if (a == b || b == c || a == c)
      continue;
    const auto model = ThroughThree(tiles[a], tiles[b], tiles[c]);
    if (!model)
      continue;
    double score = 0;
    for (const TileShift &t : tiles)
      if (Residual(*model, t) <= tolerance)
        score += t.weight;
    if (score > bestScore) {
      bestScore = score;
      best = *model;
    }
  }
  if (bestScore < 0)
    return fit;

  double band = tolerance;
  std::vector<bool> chosen(tiles.size());
  const auto choose = [&] {
    for (int i = 0; i < count; ++i)
      chosen[i] = Residual(best, tiles[i]) <= band;
    return std::count(chosen.begin(), chosen.end(), true) >= 3;
  };
  for (int round = 0; round < kRefinements; ++round) {
    if (!choose())
      return fit;
    const auto refined = LeastSquares(tiles, chosen);
    if (!refined)
      return fit;
    best = *refined;
    std::vector<double> residuals;
    for (int i = 0; i < count; ++i)
      if (chosen[i])
        residuals.push_back(Residual(best, tiles[i]));
    std::nth_element(residuals.begin(),
                     residuals.begin() + residuals.size() / 2, residuals.end());
    const double spread = kMadToSigma * residuals[residuals.size() / 2];
    band = std::clamp(3 * spread, tolerance / 4, tolerance);
  }
  if (!choose())
    return fit;
  const auto last = LeastSquares(tiles, chosen);
  if (!last)
    return fit;
  best = *last;
  fit.fitted = true;
  fit.model = best;
  fit.inliers = chosen;
  fit.inlierCount =
      static_cast<int>(std::count(chosen.begin(), chosen.end(), true));
  return fit;
}
