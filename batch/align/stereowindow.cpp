#include "batch/align/stereowindow.h"

#include "batch/align/bandworkers.h"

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

Census CensusOf(const GreyImage &picture, int threads) {
  Census census;
  census.width = picture.Width();
  census.height = picture.Height();
  const std::size_t count = std::size_t(census.width) * census.height;
  census.bits.assign(count, 0);
  census.textured.assign(count, 0);
  RunInBands(census.height, threads, 16, [&](int begin, int end) {
    for (int y = std::max(begin, kCensusRadius);
         y < std::min(end, census.height - kCensusRadius); ++y)
      for (int x = kCensusRadius; x < census.width - kCensusRadius; ++x) {
        const float centre = picture.Row(y)[x];
        std::uint32_t bits = 0;
        double sum = 0;
        double squares = 0;
        for (int j = -kCensusRadius; j <= kCensusRadius; ++j) {
          const float *row = picture.Row(y + j);
          for (int i = -kCensusRadius; i <= kCensusRadius; ++i) {
            const float v = row[x + i];
            sum += v;
            squares += double(v) * v;
            if (i == 0 && j == 0)
              continue;
            bits = (bits << 1) | (v < centre ? 1u : 0u);
          }
        }
        constexpr double kCount =
            (2 * kCensusRadius + 1) * (2 * kCensusRadius + 1);
        const double variance =
            squares / kCount - (sum / kCount) * (sum / kCount);
        const std::size_t at = std::size_t(y) * census.width + x;
        census.bits[at] = bits;
        census.textured[at] =
            variance >= kLeastDeviation * kLeastDeviation ? 1 : 0;
      }
  });
  return census;
}

// The bits set, without relying on the processor's own instruction.
int BitCount(std::uint32_t v) {
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>((v * 0x01010101u) >> 24);
}

double Quantile(std::vector<double> &values, double share) {
  const std::size_t rank = std::min(
      values.size() - 1,
      static_cast<std::size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + rank, values.end());
  return values[rank];
}

// Matches the rows [begin, end) of the left census along the right one for
// disparities low..high (level pixels), and adds the corrected disparity of
// every pixel that matches well to `found`.
void MatchRows(const Census &left, const Census &right, int low, int high,
               int begin, int end, const WindowSearch &search,
               std::vector<double> &found) {
  const int width = left.width;
  const int range = high - low + 1;
  // The sums of the costs over each row's 7 columns around x, for the 7
  // rows around the current one, and their sum over those rows.
  std::vector<std::uint16_t> rowSums(std::size_t(kSumSide) * width * range);
  std::vector<std::uint32_t> total(std::size_t(width) * range);
  std::vector<std::uint8_t> costs(width);
  const auto rowSumsOf = [&](int y, std::uint16_t *out) {
    const std::uint32_t *l = left.bits.data() + std::size_t(y) * width;
    const std::uint32_t *r = right.bits.data() + std::size_t(y) * width;
    for (int d = 0; d < range; ++d) {
      const int shift = low + d;
      // Outside the right picture a match costs the most.
      const int from = std::clamp(kCensusRadius - shift, 0, width);
      const int to = std::clamp(width - kCensusRadius - shift, from, width);
      std::fill(costs.begin(), costs.begin() + from, 24);
      for (int x = from; x < to; ++x)
        costs[x] = static_cast<std::uint8_t>(BitCount(l[x] ^ r[x + shift]));
      std::fill(costs.begin() + to, costs.end(), 24);
      int running = 0;
      for (int x = 0; x < 2 * kSumRadius && x < width; ++x)
        running += costs[x];
      for (int x = kSumRadius; x < width - kSumRadius; ++x) {
        running += costs[x + kSumRadius];
        out[std::size_t(x) * range + d] = static_cast<std::uint16_t>(running);
        running -= costs[x - kSumRadius];
      }
    }
  };
  const double f = search.factor;
  const double cx = (search.fullWidth - 1) / 2.0;
  const double cy = (search.fullHeight - 1) / 2.0;
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> rightBest(width);
  std::vector<int> rightBestD(width);
  const int first = std::max(begin, kBorder);
  const int last = std::min(end, left.height - kBorder);
  for (int y = first - kSumRadius; y < last + kSumRadius; ++y) {
    std::uint16_t *slot =
        rowSums.data() +
        std::size_t((y % kSumSide + kSumSide) % kSumSide) * width * range;
    const int leaving = y - kSumSide;
    if (leaving >= first - kSumRadius) {
      for (std::size_t i = 0; i < total.size(); ++i)
        total[i] -= slot[i];
    }
    std::fill(slot, slot + std::size_t(width) * range, 0);
    rowSumsOf(y, slot);
    for (std::size_t i = 0; i < total.size(); ++i)
      total[i] += slot[i];
    const int row = y - kSumRadius;
    if (row < first)
      continue;
    std::fill(rightBest.begin(), rightBest.end(), kNone);
    for (int x = kBorder; x < width - kBorder; ++x)
      for (int d = 0; d < range; ++d) {
        const int xr = x + low + d;
        if (xr < 0 || xr >= width)
          continue;
        const std::uint32_t c = total[std::size_t(x) * range + d];
        if (c < rightBest[xr]) {
          rightBest[xr] = c;
          rightBestD[xr] = d;
        }
      }
    const double fullY = (row + 0.5) * f - 0.5 - cy;
    for (int x = kBorder; x < width - kBorder; ++x) {
      if (!left.textured[std::size_t(row) * width + x])
        continue;
      const std::uint32_t *c = total.data() + std::size_t(x) * range;
      int best = -1;
      for (int d = 0; d < range; ++d) {
        const int xr = x + low + d;
        if (xr < kBorder || xr >= width - kBorder)
          continue;
        if (best < 0 || c[d] < c[best])
          best = d;
      }
      if (best <= 0 || best >= range - 1)
        continue;
      std::uint32_t next = kNone;
      for (int d = 0; d < range; ++d)
        if (std::abs(d - best) > 1)
          next = std::min(next, c[d]);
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
