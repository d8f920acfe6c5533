#include "batch/align/cleancrop.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Rows are first compared this many at a time, then one by one around the
// best.
constexpr int kCoarseSteps = 200;

// The columns [begin, end) of a row of the warped left picture that have
// data, found around `seed`, one of them; the warp's region is convex
// along a row.
struct Extent {
  int begin = 0;
  int end = 0;
};

Extent ExtentAround(const LeftWarp &warp, int width, int height, int y,
                    int seed) {
  const auto inside = [&](int x) {
    return SourceOf(warp, width, height, x, y).inside;
  };
  // The first column with data, and the first past the last one.
  int low = 0;
  int high = seed;
  if (inside(0))
    high = 0;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    (inside(mid) ? high : low) = mid;
  }
  Extent extent;
  extent.begin = high;
  low = seed;
  high = width;
  if (inside(width - 1))
    low = width - 1;
  while (high - low > 1) {
    const int mid = low + (high - low) / 2;
    (inside(mid) ? low : high) = mid;
  }
  extent.end = low + 1;
  return extent;
}

Extent RowExtent(const LeftWarp &warp, int width, int height, int y) {
  for (const int seed : {width / 2, width / 4, 3 * width / 4})
    if (SourceOf(warp, width, height, seed, y).inside)
      return ExtentAround(warp, width, height, y, seed);
  return {};
}

// The largest and the smallest value over a range of rows, each in O(1)
// after O(n log n) preparation.
class RangeTable {
public:
  RangeTable(const std::vector<int> &values, bool largest) : largest(largest) {
    levels.push_back(values);
    for (std::size_t span = 1; 2 * span <= values.size(); span *= 2) {
      const std::vector<int> &last = levels.back();
      std::vector<int> next(last.size() - span);
      for (std::size_t i = 0; i < next.size(); ++i)
        next[i] = Pick(last[i], last[i + span]);
      levels.push_back(std::move(next));
    }
  }

  int Over(int first, int last) const {
    const unsigned count = static_cast<unsigned>(last - first + 1);
    const int level = 31 - __builtin_clz(count);
    return Pick(levels[level][first], levels[level][last - (1 << level) + 1]);
  }

private:
  int Pick(int a, int b) const {
    return largest ? std::max(a, b) : std::min(a, b);
  }
  bool largest;
  std::vector<std::vector<int>> levels;
};

} // namespace

CropRect CleanCrop(const LeftWarp &warp, int dx, int dy, int width,
                   int height) {
  if (width <= 0 || height <= 0)
    return {};
  std::vector<int> begins(height, width);
  std::vector<int> ends(height, 0);
  for (int row = 0; row < height; ++row) {
    const std::int64_t y = std::int64_t{row} - dy;
    if (y < 0 || y >= height)
      continue;
    const Extent extent = RowExtent(warp, width, height, static_cast<int>(y));
    if (extent.end <= extent.begin)
      continue;
    begins[row] = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{extent.begin} + dx, 0, width));
    ends[row] = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{extent.end} + dx, 0, width));
  }
  const RangeTable leftmost(begins, true);
  const RangeTable rightmost(ends, false);
  CropRect best;
  std::int64_t bestArea = 0;
  const auto consider = [&](int top, int bottom) {
    if (top < 0 || bottom >= height || top > bottom)
      return;
    const int begin = leftmost.Over(top, bottom);
    const int end = rightmost.Over(top, bottom);
    const std::int64_t area =
        std::int64_t{end - begin} * (std::int64_t{bottom} - top + 1);
    if (end > begin && area > bestArea) {
      bestArea = area;
      best = {begin, top, end - begin, bottom - top + 1};
    }
  };
  const int step = std::max(1, height / kCoarseSteps);
  for (int top = 0; top < height; top += step)
    for (int bottom = height - 1; bottom >= top; bottom -= step)
      consider(top, bottom);
  const CropRect coarse = best;
  const int lastRow = coarse.y + coarse.height - 1;
  for (int top = coarse.y - step; top <= coarse.y + step; ++top)
    for (int bottom = lastRow - step; bottom <= lastRow + step; ++bottom)
      consider(top, bottom);
  return best;
}
