#include "anaglyph/anaglyphrow.h"

#include "anaglyph/composesplitrow.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

int Level(unsigned red, unsigned green, unsigned blue) {
  const unsigned luma = (30 * red + 59 * green + 11 * blue) / 100;
  return static_cast<int>((luma + red + green + blue) / 4);
}

int Level(vPixel p) {
  return Level(vPixelRed(p), vPixelGreen(p), vPixelBlue(p));
}

} // namespace

int GrayLevel(unsigned red, unsigned green, unsigned blue, int brightness) {
  return static_cast<int>(
      RaisedChannel(Level(red, green, blue), BoundedBrightness(brightness)));
}

void ComposeMonochromeRow(const vPixel *leftRow, const vPixel *rightRow,
                          int width, int dx, int brightness, vPixel *out) {
  const int b = BoundedBrightness(brightness);
  ComposeSplitRow(
      leftRow, rightRow, width, dx, out,
      [b](vPixel right) {
        const unsigned gray = RaisedChannel(Level(right), b);
        return vPackPixel(0, gray, gray);
      },
      [b](vPixel left, vPixel right) {
        const unsigned gray = RaisedChannel(Level(right), b);
        return vPackPixel(RaisedChannel(Level(left), b), gray, gray);
      });
}

void ComposeColoredRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                       int dx, int brightness, vPixel *out) {
  const int b = BoundedBrightness(brightness);
  const auto raise = [b](unsigned component) {
    return RaisedChannel(static_cast<int>(component), b);
  };
  ComposeSplitRow(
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
