#include "batch/align/tilecorrelator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <mutex>
#include <new>
#include <numbers>

namespace {

// The correlation peak's standard deviation in pixels: wide enough for the
// Gaussian to be well sampled, narrow enough that the weighting is nearly
// zero at the highest frequencies, where it would alias.
constexpr double kPeakSigma = 1.0;

// A tile whose windowed standard deviation is under one grey level holds no
// texture worth matching: a clear sky, a wall, a picture's black border.
constexpr double kFlatVariance = 1.0;

// Of the peaks at least this share of the highest, the one nearest what the
// caller predicted is taken: the copies of a repeated texture give peaks of
// nearly the same height, and the prediction knows which is right.
constexpr double kNearlyAsHigh = 0.6;

// Values of the surface this close to the peak belong to it.
constexpr int kPeakRadius = 3;

std::mutex &PlannerLock() {
  static std::mutex lock;
  return lock;
}

int Wrapped(int index, int size) { return ((index % size) + size) % size; }

// The offset, within +-0.5, of the top of the Gaussian through three samples
// at -1, 0 and 1; the middle one is the largest.
double GaussianPeakOffset(double before, double middle, double after) {
  if (before <= 0 || after <= 0 || middle <= 0) {
    const double curvature = before - 2 * middle + after;
    if (curvature >= 0)
      return 0;
    return std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
  }
  const double lb = std::log(before);
  const double lm = std::log(middle);
  const double la = std::log(after);
  const double curvature = lb - 2 * lm + la;
  if (curvature >= 0)
    return 0;
  return std::clamp(0.5 * (lb - la) / curvature, -0.5, 0.5);
}

} // namespace

TileCorrelator::Workspace::Workspace(int size) {
  const std::size_t real = std::size_t(size) * size;
  const std::size_t complex = std::size_t(size) * (size / 2 + 1);
  left = fftwf_alloc_real(real);
  right = fftwf_alloc_real(real);
  surface = fftwf_alloc_real(real);
  leftSpectrum = fftwf_alloc_complex(complex);
  rightSpectrum = fftwf_alloc_complex(complex);
  if (!left || !right || !surface || !leftSpectrum || !rightSpectrum) {
    Release();
    throw std::bad_alloc();
  }
}

TileCorrelator::Workspace::~Workspace() { Release(); }

void TileCorrelator::Workspace::Release() {
  fftwf_free(left);
  fftwf_free(right);
  fftwf_free(surface);
  fftwf_free(leftSpectrum);
  fftwf_free(rightSpectrum);
}

TileCorrelator::TileCorrelator(int size)
    : size(size), window(std::size_t(size) * size),
      weighting(std::size_t(size) * (size / 2 + 1)) {
  std::vector<double> hann(size);
  for (int i = 0; i < size; ++i)
    hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      window[std::size_t(y) * size + x] = static_cast<float>(hann[y] * hann[x]);
      windowSum += window[std::size_t(y) * size + x];
    }

  // The Gaussian over the half spectrum FFTW keeps; the peak of a perfect
  // match is its sum over the whole spectrum.
  const int half = size / 2 + 1;
  for (int y = 0; y < size; ++y) {
    const double ky =
        2 * std::numbers::pi * (y < size / 2 ? y : y - size) / size;
    for (int x = 0; x < half; ++x) {
      const double kx = 2 * std::numbers::pi * x / size;
      const double g =
          std::exp(-0.5 * kPeakSigma * kPeakSigma * (kx * kx + ky * ky));
      weighting[std::size_t(y) * half + x] = static_cast<float>(g);
      const bool mirrored = x != 0 && !(size % 2 == 0 && x == size / 2);
      perfectPeak += mirrored ? 2 * g : g;
    }
  }

  Workspace probe(size);
  const std::lock_guard<std::mutex> hold(PlannerLock());
  forward = fftwf_plan_dft_r2c_2d(size, size, probe.left, probe.leftSpectrum,
                                  FFTW_ESTIMATE);
  inverse = fftwf_plan_dft_c2r_2d(size, size, probe.leftSpectrum, probe.surface,
                                  FFTW_ESTIMATE);
  if (forward && inverse)
    return;
  if (forward)
    fftwf_destroy_plan(forward);
  if (inverse)
    fftwf_destroy_plan(inverse);
  throw std::bad_alloc();
}

TileCorrelator::~TileCorrelator() {
  const std::lock_guard<std::mutex> hold(PlannerLock());
  if (forward)
    fftwf_destroy_plan(forward);
  if (inverse)
    fftwf_destroy_plan(inverse);
}

bool TileCorrelator::LoadTile(const GreyImage &picture, int x0, int y0,
                              float *tile) const {
  // Sums in several lanes, which the compiler makes vector operations.
  constexpr int kLanes = 8;
  double lanes[kLanes] = {};
  for (int y = 0; y < size; ++y) {
    const float *row = picture.Row(y0 + y) + x0;
    const float *w = window.data() + std::size_t(y) * size;
    int x = 0;
    for (; x + kLanes <= size; x += kLanes)
      for (int k = 0; k < kLanes; ++k)
        lanes[k] += double(w[x + k]) * row[x + k];
    for (; x < size; ++x)
      lanes[0] += double(w[x]) * row[x];
  }
  double weighted = 0;
  for (const double lane : lanes)
    weighted += lane;
  const float mean = static_cast<float>(weighted / windowSum);
  std::fill(std::begin(lanes), std::end(lanes), 0.0);
  for (int y = 0; y < size; ++y) {
    const float *row = picture.Row(y0 + y) + x0;
    const float *w = window.data() + std::size_t(y) * size;
    float *out = tile + std::size_t(y) * size;
    int x = 0;
    for (; x + kLanes <= size; x += kLanes)
      for (int k = 0; k < kLanes; ++k) {
        const float centred = row[x + k] - mean;
        lanes[k] += double(w[x + k]) * centred * centred;
        out[x + k] = centred * w[x + k];
      }
    for (; x < size; ++x) {
      const float centred = row[x] - mean;
      lanes[0] += double(w[x]) * centred * centred;
      out[x] = centred * w[x];
    }
  }
  double variance = 0;
  for (const double lane : lanes)
    variance += lane;
  return variance / windowSum >= kFlatVariance;
}

bool TileCorrelator::IsLocalMaximum(const float *surface, int dx,
                                    int dy) const {
  const double value = Surface(surface, dx, dy);
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if ((i != 0 || j != 0) && Surface(surface, dx + i, dy + j) > value)
        return false;
  return true;
}

double TileCorrelator::Surface(const float *surface, int dx, int dy) const {
  return surface[std::size_t(Wrapped(dy, size)) * size + Wrapped(dx, size)];
}

bool TileCorrelator::LoadLeft(Workspace &ws, const GreyImage &left, int leftX,
                              int leftY) const {
  ws.leftTextured = LoadTile(left, leftX, leftY, ws.left);
  if (ws.leftTextured)
    fftwf_execute_dft_r2c(forward, ws.left, ws.leftSpectrum);
  return ws.leftTextured;
}

double TileCorrelator::RunnerUp(const float *surface, int dx, int dy) const {
  double runnerUp = 0;
  for (int y = 0; y < size; ++y) {
    const int offsetY = y < size / 2 ? y : y - size;
    const bool nearRow = std::abs(offsetY - dy) <= kPeakRadius;
    const float *row = surface + std::size_t(y) * size;
    for (int x = 0; x < size; ++x) {
      const int offsetX = x < size / 2 ? x : x - size;
      if (!nearRow || std::abs(offsetX - dx) > kPeakRadius)
        runnerUp = std::max(runnerUp, double(row[x]));
    }
  }
  return runnerUp;
}

TileMatch TileCorrelator::Match(Workspace &ws, const GreyImage &right,
                                int rightX, int rightY, int searchX,
                                int searchY) const {
  TileMatch match;
  if (!ws.leftTextured || !LoadTile(right, rightX, rightY, ws.right))
    return match;
  match.flat = false;

  fftwf_execute_dft_r2c(forward, ws.right, ws.rightSpectrum);
  const std::size_t bins = std::size_t(size) * (size / 2 + 1);
  for (std::size_t i = 0; i < bins; ++i) {
    const float ar = ws.leftSpectrum[i][0];
    const float ai = ws.leftSpectrum[i][1];
    const float br = ws.rightSpectrum[i][0];
    const float bi = ws.rightSpectrum[i][1];
    // The right tile's spectrum times the left one's conjugate peaks at the
    // displacement of the right tile's content from the left one's.
    const float re = br * ar + bi * ai;
    const float im = bi * ar - br * ai;
    const float magnitude = std::sqrt(re * re + im * im);
    const float scale = magnitude > 1e-20f ? weighting[i] / magnitude : 0.0f;
    ws.rightSpectrum[i][0] = re * scale;
    ws.rightSpectrum[i][1] = im * scale;
  }
  fftwf_execute_dft_c2r(inverse, ws.rightSpectrum, ws.surface);

  const int radiusX = std::clamp(searchX, 1, size / 2 - 2);
  const int radiusY = std::clamp(searchY, 1, size / 2 - 2);
  double highest = -1e30;
  for (int dy = -radiusY; dy <= radiusY; ++dy)
    for (int dx = -radiusX; dx <= radiusX; ++dx)
      highest = std::max(highest, Surface(ws.surface, dx, dy));
  int bestX = 0;
  int bestY = 0;
  double best = 0;
  int nearest = INT_MAX;
  for (int dy = -radiusY; dy <= radiusY; ++dy)
    for (int dx = -radiusX; dx <= radiusX; ++dx) {
      const double value = Surface(ws.surface, dx, dy);
      const int distance = dx * dx + dy * dy;
      if (value < kNearlyAsHigh * highest || distance >= nearest ||
          !IsLocalMaximum(ws.surface, dx, dy))
        continue;
      nearest = distance;
      best = value;
      bestX = dx;
      bestY = dy;
    }

  match.strength = best / perfectPeak;
  match.runnerUp = RunnerUp(ws.surface, bestX, bestY) / perfectPeak;
  if (std::abs(bestX) == radiusX || std::abs(bestY) == radiusY)
    return match;
  match.found = true;
  match.dx =
      bestX + GaussianPeakOffset(Surface(ws.surface, bestX - 1, bestY), best,
                                 Surface(ws.surface, bestX + 1, bestY));
  match.dy =
      bestY + GaussianPeakOffset(Surface(ws.surface, bestX, bestY - 1), best,
                                 Surface(ws.surface, bestX, bestY + 1));
  return match;
}
