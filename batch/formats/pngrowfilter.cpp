/*
 * Scores a row under five PNG filters and keeps the result with the smallest sum. The filters
 * share one signature, so a table runs them in turn, and each writes its residuals and adds up its
 * score in the same pass. The best row so far and the next attempt sit in two separate buffers
 * that trade places when an attempt wins.
 */
#include "batch/formats/pngrowfilter.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kPixelBytes = 3;

// The values serve both as the type byte ahead of the row and as the index into kFilters, so the
// two must keep the same order.
enum FilterType : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// Each filter writes its residuals and gives the sum of their magnitudes.
// The first pixel has no left neighbour: its left bytes count as zero.
std::uint64_t Magnitude(std::uint8_t residual) {
  // Read as signed, 0xFF counts 1 and 0x80 counts 128; widening to int first keeps abs(-128) in
  // range.
  return static_cast<std::uint64_t>(
      std::abs(static_cast<int>(static_cast<std::int8_t>(residual))));
}

std::uint64_t FilterNone(const std::uint8_t *row, const std::uint8_t *,
                         std::size_t bytes, std::uint8_t *out) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    sum += Magnitude(out[i] = row[i]);
  return sum;
}

std::uint64_t FilterSub(const std::uint8_t *row, const std::uint8_t *,
                        std::size_t bytes, std::uint8_t *out) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kPixelBytes && i < bytes; ++i)
    sum += Magnitude(out[i] = row[i]);
  for (std::size_t i = kPixelBytes; i < bytes; ++i)
    sum += Magnitude(out[i] = row[i] - row[i - kPixelBytes]);
  return sum;
}

std::uint64_t FilterUp(const std::uint8_t *row, const std::uint8_t *prior,
                       std::size_t bytes, std::uint8_t *out) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    sum += Magnitude(out[i] = row[i] - prior[i]);
  return sum;
}

std::uint64_t FilterAverage(const std::uint8_t *row, const std::uint8_t *prior,
                            std::size_t bytes, std::uint8_t *out) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kPixelBytes && i < bytes; ++i)
    sum += Magnitude(out[i] = row[i] - (prior[i] >> 1));
  // The sum is an int and keeps its ninth bit: 200 and 101 average to 150. The difference wraps
  // modulo 256 when stored.
  for (std::size_t i = kPixelBytes; i < bytes; ++i)
    sum +=
        Magnitude(out[i] = row[i] - ((row[i - kPixelBytes] + prior[i]) >> 1));
  return sum;
}

// The neighbour (left a, above b, above left c) nearest to a + b - c, ties
// going to a, then b.
int PaethPredictor(int a, int b, int c) {
  // With p = a + b - c, its distance from a reduces to |b - c|. For a = 10, b = 20, c = 12 the
  // distances are 8, 2 and 6, so b is taken.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

std::uint64_t FilterPaeth(const std::uint8_t *row, const std::uint8_t *prior,
                          std::size_t bytes, std::uint8_t *out) {
  std::uint64_t sum = 0;
  // With a and c zero the predictor comes out as b, so the byte above is subtracted directly.
  for (std::size_t i = 0; i < kPixelBytes && i < bytes; ++i)
    sum += Magnitude(out[i] = row[i] - prior[i]);
  for (std::size_t i = kPixelBytes; i < bytes; ++i)
    sum += Magnitude(out[i] =
                         row[i] - PaethPredictor(row[i - kPixelBytes], prior[i],
                                                 prior[i - kPixelBytes]));
  return sum;
}

} // namespace

void FilterPngRow(const std::uint8_t *row, const std::uint8_t *prior,
                  std::size_t bytes, std::uint8_t *out, std::uint8_t *trial) {
  using Filter = std::uint64_t (*)(const std::uint8_t *, const std::uint8_t *,
                                   std::size_t, std::uint8_t *);
  static constexpr Filter kFilters[] = {FilterNone, FilterSub, FilterUp,
                                        FilterAverage, FilterPaeth};
  std::uint8_t *best = out + 1;
  std::uint64_t bestSum = FilterNone(row, prior, bytes, best);
  out[0] = kNone;
  for (std::uint8_t type = kSub; type <= kPaeth; ++type) {
    const std::uint64_t sum = kFilters[type](row, prior, bytes, trial);
    // Strictly smaller, so a tie keeps the lower filter type.
    if (sum < bestSum) {
      bestSum = sum;
      out[0] = type;
      std::swap(best, trial);
    }
  }
  // After an odd number of swaps the winner lies in the caller's trial buffer.
  if (best != out + 1)
    std::memcpy(out + 1, best, bytes);
}
