/*
 * Builds one output row of an anaglyph from a left and a right picture row. Each public function
 * picks a channel mask, with a Dubois matrix or another rule for the channel values. All of them
 * end in ComposeByChannel, which hands the columns to ComposeSplitRow and asks the rule for each
 * channel's value. Brightness is added there, last, so the rules work on unraised samples. Nothing
 * is kept here between calls.
 */
#include "anaglyph/methodrows.h"

#include "anaglyph/anaglyphrow.h"
#include "anaglyph/composesplitrow.h"

#include <algorithm>
#include <bit>

namespace {

// The output channels (bit 0 red, 1 green, 2 blue) that the left eye's
// filter passes; the right eye's filter passes the others.
constexpr unsigned kRedCyanLeft = 1;
constexpr unsigned kGreenMagentaLeft = 2;
constexpr unsigned kAmberBlueLeft = 1 | 2;

// Stands in for a missing left sample, so that rules which mix both eyes, such as Dubois's, still
// have a value to read.
constexpr vPixel kBlack = vPackPixel(0, 0, 0);

// channel must be 0, 1 or 2. With mask 3 (amber/blue), 3 >> 1 & 1 is 1, so green is the left
// eye's; 3 >> 2 & 1 is 0, so blue is the right eye's.
constexpr bool FromLeft(unsigned leftChannels, int channel) {
  return (leftChannels >> channel & 1) != 0;
}

int Component(vPixel p, int channel) {
  return static_cast<int>(channel == 0   ? vPixelRed(p)
                          : channel == 1 ? vPixelGreen(p)
                                         : vPixelBlue(p));
}

// Takes no brightness: ComposeByChannel adds it afterwards, and adding it here too would count it
// twice.
int Gray(vPixel p) {
  return GrayLevel(vPixelRed(p), vPixelGreen(p), vPixelBlue(p), 0);
}

// A row whose channel c is value(c, left, right) raised by the brightness.
// Where the left sample is absent, the left eye's channels are 0 and the
// right eye's are value(c, black, right).
template <unsigned kLeft, typename Value>
void ComposeByChannel(const vPixel *leftRow, const vPixel *rightRow, int width,
                      int dx, int brightness, vPixel *out, Value value) {
  const int b = BoundedBrightness(brightness);
  const auto channel = [b, value](int c, vPixel left, vPixel right) {
    return RaisedChannel(value(c, left, right), b);
  };
  // The first function serves columns that have only a right sample, the second those that have
  // both.
  ComposeSplitRow(
      leftRow, rightRow, width, dx, out,
      [channel](vPixel right) {
        const auto of = [&](int c) {
          // A plain 0 rather than a raised one: with brightness 40, a black left sample would come
          // out as 40, yet these channels must stay exactly 0.
          return FromLeft(kLeft, c) ? 0u : channel(c, kBlack, right);
        };
        return vPackPixel(of(0), of(1), of(2));
      },
      [channel](vPixel left, vPixel right) {
        return vPackPixel(channel(0, left, right), channel(1, left, right),
                          channel(2, left, right));
      });
}

template <unsigned kLeft>
void ComposeGrayRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                    int dx, int brightness, vPixel *out) {
  ComposeByChannel<kLeft>(leftRow, rightRow, width, dx, brightness, out,
                          [](int c, vPixel left, vPixel right) {
                            return Gray(FromLeft(kLeft, c) ? left : right);
                          });
}

template <unsigned kLeft>
void ComposeColorRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                     int dx, int brightness, vPixel *out) {
  ComposeByChannel<kLeft>(leftRow, rightRow, width, dx, brightness, out,
                          [](int c, vPixel left, vPixel right) {
                            return Component(FromLeft(kLeft, c) ? left : right,
                                             c);
                          });
}

// The eye behind the filter of one colour gives its grey level, the other
// its own channels.
template <unsigned kLeft>
void ComposeHalfRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                    int dx, int brightness, vPixel *out) {
  // One bit set means the left filter passes a single colour, so the left eye is the grey one.
  // Masks 1 and 2 make this true; mask 3 makes it false, and the right eye, seen through blue
  // alone, turns grey.
  constexpr bool kLeftGray = std::popcount(kLeft) == 1;
  ComposeByChannel<kLeft>(leftRow, rightRow, width, dx, brightness, out,
                          [](int c, vPixel left, vPixel right) {
                            const bool fromLeft = FromLeft(kLeft, c);
                            const vPixel eye = fromLeft ? left : right;
                            return fromLeft == kLeftGray ? Gray(eye)
                                                         : Component(eye, c);
                          });
}

// Dubois's matrices times 65536, rounded, as FFmpeg's stereo3d applies them
// to 8-bit values: red/cyan as arcd (E. Dubois, "A projection method to
// generate anaglyph stereo images", Proc. IEEE ICASSP 2001), green/magenta
// as agmd and amber/blue as aybd. Rows: red, green, blue out; columns: left
// red, green, blue, right red, green, blue.
// clang-format off
constexpr int kDuboisRedCyan[3][6] = {
    {29884, 32768, 11534, -2818, -5767,  -131},
    {-2621, -2490, -1049, 24773, 48103, -1180},
    { -983, -1376,  -328, -4719, -7406, 80347},
};
constexpr int kDuboisGreenMagenta[3][6] = {
    {-4063, -10354, -2556, 34669, 46203,  1573},
    {18612,  43778,  9372, -1049,  -983, -4260},
    { -983,  -1769,  1376,   590,  4915, 61407},
};
constexpr int kDuboisAmberBlue[3][6] = {
    {69599, -13435, 19595, -1048, -8061, -1114},
    {-1704,  59507,  4456,   393,  4063, -1114},
    {-2490, -11338,  1442,  6160, 12124, 59703},
};
// clang-format on

// The sums stay within +-2^25, so int holds them; the shift is arithmetic
// (floor), the same as FFmpeg's.
int DuboisChannel(const int (&weights)[6], vPixel left, vPixel right) {
  // The casts keep the products signed, since weights may be negative. White in both eyes, through
  // the red row of red/cyan: the weights add up to 65470, times 255 is 16694850, and the shift
  // gives 254.
  const int sum = weights[0] * static_cast<int>(vPixelRed(left)) +
                  weights[1] * static_cast<int>(vPixelGreen(left)) +
                  weights[2] * static_cast<int>(vPixelBlue(left)) +
                  weights[3] * static_cast<int>(vPixelRed(right)) +
                  weights[4] * static_cast<int>(vPixelGreen(right)) +
                  weights[5] * static_cast<int>(vPixelBlue(right));
  // Strong colours leave the range. With red/cyan, left pure red and right black give green -2621
  // * 255 >> 16 = -11, which becomes 0; left black and right pure blue give blue 312, which
  // becomes 255.
  return std::clamp(sum >> 16, 0, 255);
}

// kLeft and kMatrix must belong to the same glasses. The mask only decides which channels go to 0
// where the left sample is missing; elsewhere the matrix sets all three, each from both eyes.
template <unsigned kLeft, const int (&kMatrix)[3][6]>
void ComposeDuboisRowFor(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out) {
  ComposeByChannel<kLeft>(leftRow, rightRow, width, dx, brightness, out,
                          [](int c, vPixel left, vPixel right) {
                            return DuboisChannel(kMatrix[c], left, right);
                          });
}

} // namespace

void ComposeHalfColorRow(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out) {
  ComposeHalfRow<kRedCyanLeft>(leftRow, rightRow, width, dx, brightness, out);
}

void ComposeOptimizedRow(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out) {
  ComposeByChannel<kRedCyanLeft>(
      leftRow, rightRow, width, dx, brightness, out,
      [](int c, vPixel left, vPixel right) {
        if (c != 0)
          return Component(right, c);
        // The weights add up to 10, so the result stays within 0..255: left green 200 and blue 100
        // give 1705 / 10 = 170. The left red is not used. The cast matches Component's int, as
        // both returns of the lambda must have one type.
        return static_cast<int>(
            (7 * vPixelGreen(left) + 3 * vPixelBlue(left) + 5) / 10);
      });
}

void ComposeDuboisRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                      int dx, int brightness, vPixel *out) {
  ComposeDuboisRowFor<kRedCyanLeft, kDuboisRedCyan>(leftRow, rightRow, width,
                                                    dx, brightness, out);
}

void ComposeGreenMagentaGrayRow(const vPixel *leftRow, const vPixel *rightRow,
                                int width, int dx, int brightness,
                                vPixel *out) {
  ComposeGrayRow<kGreenMagentaLeft>(leftRow, rightRow, width, dx, brightness,
                                    out);
}

void ComposeGreenMagentaColorRow(const vPixel *leftRow, const vPixel *rightRow,
                                 int width, int dx, int brightness,
                                 vPixel *out) {
  // Each channel is copied to its own place, so equal left and right pixels come out unchanged at
  // brightness 0.
  ComposeColorRow<kGreenMagentaLeft>(leftRow, rightRow, width, dx, brightness,
                                     out);
}

void ComposeGreenMagentaHalfRow(const vPixel *leftRow, const vPixel *rightRow,
                                int width, int dx, int brightness,
                                vPixel *out) {
  ComposeHalfRow<kGreenMagentaLeft>(leftRow, rightRow, width, dx, brightness,
                                    out);
}

void ComposeGreenMagentaDuboisRow(const vPixel *leftRow, const vPixel *rightRow,
                                  int width, int dx, int brightness,
                                  vPixel *out) {
  ComposeDuboisRowFor<kGreenMagentaLeft, kDuboisGreenMagenta>(
      leftRow, rightRow, width, dx, brightness, out);
}

void ComposeAmberBlueGrayRow(const vPixel *leftRow, const vPixel *rightRow,
                             int width, int dx, int brightness, vPixel *out) {
  ComposeGrayRow<kAmberBlueLeft>(leftRow, rightRow, width, dx, brightness, out);
}

void ComposeAmberBlueColorRow(const vPixel *leftRow, const vPixel *rightRow,
                              int width, int dx, int brightness, vPixel *out) {
  ComposeColorRow<kAmberBlueLeft>(leftRow, rightRow, width, dx, brightness,
                                  out);
}

void ComposeAmberBlueHalfRow(const vPixel *leftRow, const vPixel *rightRow,
                             int width, int dx, int brightness, vPixel *out) {
  ComposeHalfRow<kAmberBlueLeft>(leftRow, rightRow, width, dx, brightness, out);
}

void ComposeAmberBlueDuboisRow(const vPixel *leftRow, const vPixel *rightRow,
                               int width, int dx, int brightness, vPixel *out) {
  // Red and green are 0 where the left sample is missing, so such a column shows blue alone.
  ComposeDuboisRowFor<kAmberBlueLeft, kDuboisAmberBlue>(
      leftRow, rightRow, width, dx, brightness, out);
}
