#include "anaglyph/methodrows.h"

#include "anaglyph/anaglyphrow.h"
#include "anaglyph/composesplitrow.h"

#include <algorithm>

namespace {

// Green and blue straight from the right sample, raised; red from `red`.
template <typename LeftRed>
void ComposeRightColorRow(const vPixel *leftRow, const vPixel *rightRow,
                          int width, int dx, int brightness, vPixel *out,
                          LeftRed red) {
  const int b = BoundedBrightness(brightness);
  ComposeSplitRow(
      leftRow, rightRow, width, dx, out,
      [b](vPixel right) {
        return vPackPixel(0, RaisedChannel(vPixelGreen(right), b),
                          RaisedChannel(vPixelBlue(right), b));
      },
      [b, red](vPixel left, vPixel right) {
        return vPackPixel(red(left, b), RaisedChannel(vPixelGreen(right), b),
                          RaisedChannel(vPixelBlue(right), b));
      });
}

// Dubois's red/cyan matrices (E. Dubois, "A projection method to generate
// anaglyph stereo images", Proc. IEEE ICASSP 2001) times 65536, rounded, as
// applied to 8-bit values by FFmpeg's stereo3d arcd. Columns: left red,
// green, blue, right red, green, blue.
// clang-format off
constexpr int kDubois[3][6] = {
    {29884, 32768, 11534, -2818, -5767,  -131},
    {-2621, -2490, -1049, 24773, 48103, -1180},
    { -983, -1376,  -328, -4719, -7406, 80347},
};
// clang-format on

// The sums stay within +-2^25, so int holds them; the shift is arithmetic
// (floor), the same as FFmpeg's.
unsigned DuboisChannel(const int (&weights)[6], vPixel left, vPixel right) {
  const int sum = weights[0] * static_cast<int>(vPixelRed(left)) +
                  weights[1] * static_cast<int>(vPixelGreen(left)) +
                  weights[2] * static_cast<int>(vPixelBlue(left)) +
                  weights[3] * static_cast<int>(vPixelRed(right)) +
                  weights[4] * static_cast<int>(vPixelGreen(right)) +
                  weights[5] * static_cast<int>(vPixelBlue(right));
  return static_cast<unsigned>(std::clamp(sum >> 16, 0, 255));
}

} // namespace

void ComposeHalfColorRow(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out) {
  ComposeRightColorRow(
      leftRow, rightRow, width, dx, brightness, out, [](vPixel left, int b) {
        return static_cast<unsigned>(
            GrayLevel(vPixelRed(left), vPixelGreen(left), vPixelBlue(left), b));
      });
}

void ComposeOptimizedRow(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out) {
  ComposeRightColorRow(
      leftRow, rightRow, width, dx, brightness, out, [](vPixel left, int b) {
        const unsigned red =
            (7 * vPixelGreen(left) + 3 * vPixelBlue(left) + 5) / 10;
        return RaisedChannel(static_cast<int>(red), b);
      });
}

void ComposeDuboisRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                      int dx, int brightness, vPixel *out) {
  const int b = BoundedBrightness(brightness);
  const auto raised = [b](unsigned channel) {
    return RaisedChannel(static_cast<int>(channel), b);
  };
  constexpr vPixel kBlack = vPackPixel(0, 0, 0);
  ComposeSplitRow(
      leftRow, rightRow, width, dx, out,
      [raised](vPixel right) {
        return vPackPixel(0, raised(DuboisChannel(kDubois[1], kBlack, right)),
                          raised(DuboisChannel(kDubois[2], kBlack, right)));
      },
      [raised](vPixel left, vPixel right) {
        return vPackPixel(raised(DuboisChannel(kDubois[0], left, right)),
                          raised(DuboisChannel(kDubois[1], left, right)),
                          raised(DuboisChannel(kDubois[2], left, right)));
      });
}
