#include "batch/align/stereowindow.h"

#include "batch/align/bandworkers.h"
#include "batch/align/vectorclones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr int kCensusRadius = 2;
constexpr int kSumRadius = 3;
constexpr int kSumSide = 2 * kSumRadius + 1;
constexpr int kBorder = kCensusRadius + kSumRadius;
// A neighbourhood whose grey levels spread less than this holds no texture
// to match.
constexpr double kLeastDeviation = 2.0;
// The best cost must beat the next one (beyond its neighbours) by this share.
constexpr double kUniqueness = 0.1;
// Fewer matched pixels than this share of the copy are no evidence.
constexpr double kLeastMatchedShare = 0.01;

// The left copy resampled so that each pixel lies on the row of the right
// picture that shows it: the vertical displacement undone, linearly between
// rows. Pixels whose rows lie outside the picture are marked as having no
// data.
struct Corrected {
  GreyImage picture;
  std::vector<std::uint8_t> inside;
};

Corrected VerticallyCorrected(const GreyImage &left, const WindowSearch &search,
                              int threads) {
  const int width = left.Width();
  const int height = left.Height();
  Corrected out{GreyImage(width, height),
                std::vector<std::uint8_t>(std::size_t(width) * height, 0)};
  const double f = search.factor;
  const double cx = (search.fullWidth - 1) / 2.0;
  const double cy = (search.fullHeight - 1) / 2.0;
  RunInBands(height, threads, 16, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      float *row = out.picture.Row(y);
      const double fullY = (y + 0.5) * f - 0.5 - cy;
      for (int x = 0; x < width; ++x) {
        const double fullX = (x + 0.5) * f - 0.5 - cx;
        // The displacement is the left pixel's, found from where it lands.
        const double guess = search.vertical.At(fullX, fullY);
        const double down = search.vertical.At(fullX, fullY - guess);
        const double sy = y - down / f;
        if (!(sy >= 0 && sy <= height - 1)) {
          row[x] = 0;
          continue;
        }
        const int y0 = std::min(static_cast<int>(sy), height - 2);
        const float w = static_cast<float>(sy - y0);
        row[x] = left.Row(y0)[x] * (1 - w) + left.Row(y0 + 1)[x] * w;
        out.inside[std::size_t(y) * width + x] = 1;
      }
    }
  });
  return out;
}

// The census of every pixel: one bit per neighbour, set where it is darker
// than the pixel; and whether the neighbourhood is textured.
struct Census {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> bits;
  std::vector<std::uint8_t> textured;
};

// One row's census, [from, to) of it: each pixel's neighbours taken in the
// same order for every pixel, the pixels side by side, so that the loops
// over them become vector code.
VECTOR_CLONES
void CensusRow(const GreyImage &picture, int y, int from, int to, double *sums,
               double *squares, std::uint32_t *bits) {
  const float *centre = picture.Row(y);
  std::fill(sums + from, sums + to, 0.0);
  std::fill(squares + from, squares + to, 0.0);
  std::fill(bits + from, bits + to, 0u);
  for (int j = -kCensusRadius; j <= kCensusRadius; ++j) {
    const float *row = picture.Row(y + j);
    for (int i = -kCensusRadius; i <= kCensusRadius; ++i) {
      const float *near = row + i;
      const bool middle = i == 0 && j == 0;
      for (int x = from; x < to; ++x) {
        const float v = near[x];
        sums[x] += v;
        squares[x] += double(v) * v;
        if (!middle)
          bits[x] = (bits[x] << 1) | (v < centre[x] ? 1u : 0u);
      }
    }
  }
}

Census CensusOf(const GreyImage &picture, int threads) {
  Census census;
  census.width = picture.Width();
  census.height = picture.Height();
  const std::size_t count = std::size_t(census.width) * census.height;
  census.bits.assign(count, 0);
  census.textured.assign(count, 0);
  const int from = kCensusRadius;
  const int to = census.width - kCensusRadius;
  RunInBands(census.height, threads, 16, [&](int begin, int end) {
    std::vector<double> sums(census.width);
    std::vector<double> squares(census.width);
    for (int y = std::max(begin, kCensusRadius);
         y < std::min(end, census.height - kCensusRadius); ++y) {
      const std::size_t at = std::size_t(y) * census.width;
      CensusRow(picture, y, from, to, sums.data(), squares.data(),
                census.bits.data() + at);
      constexpr double kCount =
          (2 * kCensusRadius + 1) * (2 * kCensusRadius + 1);
      for (int x = from; x < to; ++x) {
        const double variance =
            squares[x] / kCount - (sums[x] / kCount) * (sums[x] / kCount);
        census.textured[at + x] =
            variance >= kLeastDeviation * kLeastDeviation ? 1 : 0;
      }
    }
  });
  return census;
}

// The bits set, without relying on the processor's own instruction, in
// shifts and sums that the compiler turns into vector operations.
std::uint32_t BitCount(std::uint32_t v) {
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0Fu;
  v += v >> 8;
  return (v + (v >> 16)) & 0x3Fu;
}

double Quantile(std::vector<double> &values, double share) {
  const std::size_t rank = std::min(
      values.size() - 1,
      static_cast<std::size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + rank, values.end());
  return values[rank];
}

// The costs of one row for every disparity, [x][d]: the census bits that
// differ, the most (24) where the right pixel's neighbourhood is outside.
VECTOR_CLONES
void RowCosts(const std::uint32_t *l, const std::uint32_t *r, int width,
              int low, int range, std::uint8_t *costs) {
  constexpr std::uint8_t kOutside = 24;
  for (int x = 0; x < width; ++x, costs += range) {
    const int from = std::clamp(kCensusRadius - x - low, 0, range);
    const int to = std::clamp(width - kCensusRadius - x - low, from, range);
    std::fill(costs, costs + from, kOutside);
    const std::uint32_t bits = l[x];
    const std::uint32_t *match = r + x + low;
    for (int d = from; d < to; ++d)
      costs[d] = static_cast<std::uint8_t>(BitCount(bits ^ match[d]));
    std::fill(costs + to, costs + range, kOutside);
  }
}

// The costs summed over the 7 columns around each x (the columns nearer
// the edges than that keep the zeros they were given).
VECTOR_CLONES
void RowSums(const std::uint8_t *costs, int width, int range,
             std::uint8_t *running, std::uint8_t *sums) {
  const std::size_t stride = range;
  std::fill(running, running + range, 0);
  for (int x = 0; x < 2 * kSumRadius && x < width; ++x)
    for (int d = 0; d < range; ++d)
      running[d] += costs[x * stride + d];
  for (int x = kSumRadius; x < width - kSumRadius; ++x) {
    const std::uint8_t *entering = costs + (x + kSumRadius) * stride;
    const std::uint8_t *leaving = costs + (x - kSumRadius) * stride;
    std::uint8_t *out = sums + x * stride;
    for (int d = 0; d < range; ++d) {
      running[d] += entering[d];
      out[d] = running[d];
      running[d] -= leaving[d];
    }
  }
}

// The lowest of values[from, to), or kNone when the range is empty.
constexpr std::int16_t kNone = std::numeric_limits<std::int16_t>::max();
VECTOR_CLONES
std::int16_t Lowest(const std::int16_t *values, int from, int to) {
  std::int16_t lowest = kNone;
  for (int d = from; d < to; ++d)
    lowest = std::min(lowest, values[d]);
  return lowest;
}

// The first place of the lowest of values[from, to), or -1 when the range
// is empty: each value with its place behind it, so that the lowest of
// these is the first of the lowest values.
VECTOR_CLONES
int FirstLowest(const std::int16_t *values, int from, int to) {
  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  for (int d = from; d < to; ++d)
    lowest = std::min(lowest, values[d] * 65536 + d);
  return from < to ? lowest & 0xFFFF : -1;
}

// Each right pixel's best match among the left pixels of a row, from the
// row's costs [x][d]: the lowest cost and its disparity; of equal costs,
// the leftmost left pixel's.
VECTOR_CLONES
void RightBest(const std::int16_t *total, int width, int low, int range,
               std::int16_t *rightBest, std::int16_t *rightBestD) {
  std::fill(rightBest, rightBest + width, kNone);
  for (int x = kBorder; x < width - kBorder; ++x) {
    const int from = std::max(0, -x - low);
    const int to = std::min(range, width - x - low);
    const std::int16_t *c = total + std::size_t(x) * range;
    std::int16_t *best = rightBest + x + low;
    std::int16_t *bestD = rightBestD + x + low;
    for (int d = from; d < to; ++d) {
      const bool better = c[d] < best[d];
      best[d] = better ? c[d] : best[d];
      bestD[d] = better ? static_cast<std::int16_t>(d) : bestD[d];
    }
  }
}

// Matches the rows [begin, end) of the left census along the right one for
// disparities low..high (level pixels), and adds the corrected disparity of
// every pixel that matches well to `found`. The costs are kept [x][d], so
// that the loops over the disparities run over neighbouring values.
void MatchRows(const Census &left, const Census &right, int low, int high,
               int begin, int end, const WindowSearch &search,
               std::vector<double> &found) {
  const int width = left.width;
  const int range = high - low + 1;
  const std::size_t plane = std::size_t(width) * range;
  // The column sums of the 7 rows around the current one (at most 7 x 24
  // each), and their sum over those rows (at most 49 x 24, so that 16 bits
  // with a sign, which the vector instructions compare, hold it).
  std::vector<std::uint8_t> rowSums(kSumSide * plane, 0);
  std::vector<std::int16_t> total(plane, 0);
  std::vector<std::uint8_t> costs(plane);
  std::vector<std::uint8_t> running(range);
  const double f = search.factor;
  const double cx = (search.fullWidth - 1) / 2.0;
  const double cy = (search.fullHeight - 1) / 2.0;
  std::vector<std::int16_t> rightBest(width);
  std::vector<std::int16_t> rightBestD(width);
  const int first = std::max(begin, kBorder);
  const int last = std::min(end, left.height - kBorder);
  for (int y = first - kSumRadius; y < last + kSumRadius; ++y) {
    std::uint8_t *slot =
        rowSums.data() +
        std::size_t((y % kSumSide + kSumSide) % kSumSide) * plane;
    const bool leaving = y - kSumSide >= first - kSumRadius;
    RowCosts(left.bits.data() + std::size_t(y) * width,
             right.bits.data() + std::size_t(y) * width, width, low, range,
             costs.data());
    if (leaving)
      for (std::size_t i = 0; i < plane; ++i)
        total[i] -= slot[i];
    RowSums(costs.data(), width, range, running.data(), slot);
    for (std::size_t i = 0; i < plane; ++i)
      total[i] += slot[i];
    const int row = y - kSumRadius;
    if (row < first)
      continue;
    RightBest(total.data(), width, low, range, rightBest.data(),
              rightBestD.data());
    const double fullY = (row + 0.5) * f - 0.5 - cy;
    for (int x = kBorder; x < width - kBorder; ++x) {
      if (!left.textured[std::size_t(row) * width + x])
        continue;
      const std::int16_t *c = total.data() + std::size_t(x) * range;
      // The first of the lowest costs among the right pixels inside.
      const int best = FirstLowest(c, std::max(0, kBorder - x - low),
                                   std::min(range, width - kBorder - x - low));
      if (best <= 0 || best >= range - 1)
        continue;
      const std::int16_t next =
          std::min(Lowest(c, 0, best - 1), Lowest(c, best + 2, range));
      if (next != kNone && c[best] > (1 - kUniqueness) * next)
        continue;
      const int xr = x + low + best;
      if (std::abs(rightBestD[xr] - best) > 1)
        continue;
      const double before = c[best - 1];
      const double middle = c[best];
      const double after = c[best + 1];
      const double curvature = before - 2 * middle + after;
      const double offset =
          curvature > 0
              ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5)
              : 0.0;
      const double fullX = (x + 0.5) * f - 0.5 - cx;
      const double leftY = fullY - search.vertical.At(fullX, fullY);
      const double dx = (low + best + offset) * f;
      found.push_back(
          dx - (search.vertical.perY * fullX - search.vertical.perX * leftY));
    }
  }
}

} // namespace

std::optional<double> NearestDisparity(const GreyImage &left,
                                       const GreyImage &right,
                                       const WindowSearch &search,
                                       double share) {
  const int width = left.Width();
  const int height = left.Height();
  if (width < 4 * kBorder || height < 4 * kBorder)
    return std::nullopt;
  const double f = search.factor;
  const int low = std::max(static_cast<int>(std::floor(search.lowestDx / f)),
                           -(width - 4 * kBorder));
  const int high = std::min(static_cast<int>(std::ceil(search.highestDx / f)),
                            width - 4 * kBorder);
  if (high - low < 2)
    return std::nullopt;
  const Corrected corrected = VerticallyCorrected(left, search, search.threads);
  Census leftCensus = CensusOf(corrected.picture, search.threads);
  // A neighbourhood reaching past the picture's rows is no evidence.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool inside = true;
      for (int j = -kCensusRadius; j <= kCensusRadius && inside; ++j) {
        const int row = std::clamp(y + j, 0, height - 1);
        inside = corrected.inside[std::size_t(row) * width + x] != 0;
      }
      if (!inside)
        leftCensus.textured[std::size_t(y) * width + x] = 0;
    }
  const Census rightCensus = CensusOf(right, search.threads);
  std::mutex lock;
  std::vector<double> disparities;
  RunInBands(height, search.threads, 32, [&](int begin, int end) {
    std::vector<double> found;
    MatchRows(leftCensus, rightCensus, low, high, begin, end, search, found);
    const std::lock_guard<std::mutex> hold(lock);
    disparities.insert(disparities.end(), found.begin(), found.end());
  });
  if (static_cast<double>(disparities.size()) <
      kLeastMatchedShare * width * height)
    return std::nullopt;
  return Quantile(disparities, share);
}
