#include "anaglyph/anaglyphrow.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Past +-255 every level clamps alike; bounding keeps the sums in range.
int BoundBrightness(int brightness) {
  return std::clamp(brightness, -255, 255);
}

unsigned Raise(int level, int boundedBrightness) {
  return static_cast<unsigned>(std::clamp(level + boundedBrightness, 0, 255));
}

int Level(unsigned red, unsigned green, unsigned blue) {
  const unsigned luma = (30 * red + 59 * green + 11 * blue) / 100;
  return static_cast<int>((luma + red + green + blue) / 4);
}

int Level(vPixel p) {
  return Level(vPixelRed(p), vPixelGreen(p), vPixelBlue(p));
}

// Splits the row into the columns that have a left sample and those that do
// not, so the per-pixel work carries no range test.
template <typename WithoutLeft, typename WithLeft>
void ComposeRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                int dx, vPixel *out, WithoutLeft withoutLeft,
                WithLeft withLeft) {
  if (width <= 0)
    return;
  int begin = 0;
  int end = 0;
  if (leftRow) {
    begin = static_cast<int>(std::clamp<std::int64_t>(dx, 0, width));
    end = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{dx} + width, 0, width));
  }
  for (int x = 0; x < begin; ++x)
    out[x] = withoutLeft(rightRow[x]);
  if (begin < end) {
    const vPixel *left = leftRow + (std::int64_t{begin} - dx);
    for (int x = begin; x < end; ++x)
      out[x] = withLeft(left[x - begin], rightRow[x]);
  }
  for (int x = end; x < width; ++x)
    out[x] = withoutLeft(rightRow[x]);
}

} // namespace

int GrayLevel(unsigned red, unsigned green, unsigned blue, int brightness) {
  return static_cast<int>(
      Raise(Level(red, green, blue), BoundBrightness(brightness)));
}

void ComposeMonochromeRow(const vPixel *leftRow, const vPixel *rightRow,
                          int width, int dx, int brightness, vPixel *out) {
  const int b = BoundBrightness(brightness);
  ComposeRow(
      leftRow, rightRow, width, dx, out,
      [b](vPixel right) {
        const unsigned gray = Raise(Level(right), b);
        return vPackPixel(0, gray, gray);
      },
      [b](vPixel left, vPixel right) {
        const unsigned gray = Raise(Level(right), b);
        return vPackPixel(Raise(Level(left), b), gray, gray);
      });
}

void ComposeColoredRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                       int dx, int brightness, vPixel *out) {
  const int b = BoundBrightness(brightness);
  const auto raise = [b](unsigned component) {
    return Raise(static_cast<int>(component), b);
  };
  ComposeRow(
      leftRow, rightRow, width, dx, out,
      [raise](vPixel right) {
        return vPackPixel(0, raise(vPixelGreen(right)),
                          raise(vPixelBlue(right)));
      },
      [raise](vPixel left, vPixel right) {
        return vPackPixel(raise(vPixelRed(left)), raise(vPixelGreen(right)),
                          raise(vPixelBlue(right)));
      });
}
