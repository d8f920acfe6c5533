/*
 * Cuts the frames of a wiggle out of two eyes. The constructor settles the frames' common size and
 * where each eye is cut; Make then picks the eye for frame k, slides the cut between those two
 * places and copies the pixels, brightened. Without overlap the size stays 0 x 0.
 */
#include "batch/wiggleframes.h"

#include "batch/anaglyphpipeline.h"
#include "batch/orderedbands.h"

#include <algorithm>
#include <cmath>

namespace {

// `share` / `parts` of `offset`, to the nearest pixel, halves away from 0.
int PartOf(int offset, int share, int parts) {
  return static_cast<int>(std::lround(double(offset) * share / parts));
}

} // namespace

WiggleFrames::WiggleFrames(const EyeRows &left, const EyeRows &right, int dx,
                           int dy, const std::optional<CropRect> &crop,
                           int brightness, int count)
    : left(left), right(right), brightness(std::clamp(brightness, -255, 255)),
      count(std::max(count, 2)) {
  const AnaglyphPipeline pair(left, right, {nullptr, dx, dy, 0},
                              StereoLayout::kWiggle, crop);
  if (!pair.Overlaps())
    return;
  width = pair.Columns();
  height = pair.Rows();
  rightColumn = pair.FirstColumn();
  rightRow = pair.FirstRow();
  // With the left picture moved dx right, its column c - dx lies under the right one's column c:
  // for dx = -20, right column 0 meets left column 20.
  leftColumn = rightColumn - dx;
  leftRow = rightRow - dy;
}

std::vector<int> WiggleFrames::Sequence() const {
  std::vector<int> frames;
  for (int k = 0; k < count; ++k)
    frames.push_back(k);
  // Stops before frame 0, which the next round starts with: 4 frames give 0 1 2 3 2 1.
  for (int k = count - 2; k > 0; --k)
    frames.push_back(k);
  return frames;
}

const EyeRows &WiggleFrames::EyeOf(int k) const {
  return 2 * k <= count - 1 ? left : right;
}

int WiggleFrames::ColumnOf(int k) const {
  // count is at least 2, so the divisor is never 0. Cuts from 20 to 0 over 4 frames fall at 20,
  // 13, 7, 0.
  return leftColumn + PartOf(rightColumn - leftColumn, k, count - 1);
}

int WiggleFrames::RowOf(int k) const {
  return leftRow + PartOf(rightRow - leftRow, k, count - 1);
}

void WiggleFrames::Make(int k, const MutablePictureView &into,
                        int threads) const {
  const EyeRows &eye = EyeOf(k);
  const int column = ColumnOf(k);
  const int top = RowOf(k);
  const std::size_t eyeRowBytes = 3 * static_cast<std::size_t>(eye.Width());
  const OrderedBands bands{height, 3 * static_cast<std::size_t>(width),
                           threads};
  // Each band writes its own rows straight into `into`, so the band buffer goes unused and the
  // second step just reports success.
  bands.Run(
      [&](int first, int rows, std::uint8_t *) {
        std::vector<std::uint8_t> scratch(eyeRowBytes);
        for (int y = first; y < first + rows; ++y) {
          const std::uint8_t *from =
              eye.Row(top + y, scratch.data()) + 3 * std::size_t(column);
          std::uint8_t *out = into.Row(y);
          for (int x = 0; x < width;
               ++x, from += 3, out += into.bytesPerPixel) {
            for (int c = 0; c < 3; ++c)
              out[c] = static_cast<std::uint8_t>(
                  std::clamp(from[c] + brightness, 0, 255));
            if (into.bytesPerPixel == 4)
              out[3] = 255;
          }
        }
      },
      [](const std::uint8_t *, std::size_t) { return true; });
}
