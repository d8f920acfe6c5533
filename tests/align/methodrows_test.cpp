/*
 * Holds the row functions of the anaglyph methods against the same formulas worked one pixel at a
 * time. Expected builds each reference pixel from Grey or DuboisChannel, and the first two tests
 * run RowFunctionFor's row for each entry of AnaglyphMethods() and compare column by column
 * through the helpers in rowcolours.h. Two more tests check Dubois pixels worked by hand, which do
 * not depend on Expected, and the lookups between names, methods and row functions.
 */
#include "anaglyph/anaglyphmethod.h"
#include "anaglyph/anaglyphrow.h"
#include "anaglyph/methodrows.h"
#include "tests/align/rowcolours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Split(vPixel p) {
  return {static_cast<int>(vPixelRed(p)), static_cast<int>(vPixelGreen(p)),
          static_cast<int>(vPixelBlue(p))};
}

// Takes long long so that a channel plus a brightness of INT_MAX or INT_MIN is still exact when it
// is clamped.
int Clamped(long long value) {
  return static_cast<int>(std::clamp<long long>(value, 0, 255));
}

// Each method's formula, written out again from its definition: grey level
// the mean of the luma and the three channels; optimised red 0.7 G + 0.3 B
// rounded half up; Dubois the published matrices times 65536, summed,
// floored and clamped. Brightness is added last and clamped; red is 0 without
// a left sample.
// clang-format off
const long long kDuboisFixed[3][6] = {
    {29884, 32768, 11534, -2818, -5767,  -131},
    {-2621, -2490, -1049, 24773, 48103, -1180},
    { -983, -1376,  -328, -4719, -7406, 80347},
};
// clang-format on

int Grey(Rgb c) {
  // Both divisions drop their remainder, so their order counts: pure red gives luma 7650 / 100 =
  // 76, then (76 + 255) / 4 = 82.
  const int luma = (30 * c.r + 59 * c.g + 11 * c.b) / 100;
  return (luma + c.r + c.g + c.b) / 4;
}

// Rounds towards minus infinity, where integer division would round towards zero: -668355 / 65536
// gives -11, not -10. The sums are far below 2^53, so the double is exact.
long long Floor16(long long sum) {
  return static_cast<long long>(std::floor(static_cast<double>(sum) / 65536));
}

// Weights 0 to 2 apply to the left eye and 3 to 5 to the right. The six products are summed before
// the one rounding. The clamp comes before any brightness, so a channel at -11 counts as 0 and a
// brightness of 50 makes it 50, not 39.
int DuboisChannel(int row, Rgb l, Rgb r) {
  const long long *m = kDuboisFixed[row];
  return Clamped(Floor16(m[0] * l.r + m[1] * l.g + m[2] * l.b + m[3] * r.r +
                         m[4] * r.g + m[5] * r.b));
}

vPixel Expected(AnaglyphMethod method, const vPixel *left, vPixel right,
                int brightness) {
  const long long b = brightness;
  const auto raise = [b](int v) { return Clamped(v + b); };
  const Rgb r = Split(right);
  // An absent left sample counts as black, so Dubois green and blue then come from the right eye's
  // weights alone.
  const Rgb l = left ? Split(*left) : Rgb{0, 0, 0};
  int red = 0;
  // Colour, half and optimised keep these two, the right eye's own green and blue; the other
  // methods overwrite them.
  int green = raise(r.g);
  int blue = raise(r.b);
  switch (method) {
  case AnaglyphMethod::kGray:
    red = raise(Grey(l));
    green = blue = raise(Grey(r));
    break;
  case AnaglyphMethod::kColor:
    red = raise(l.r);
    break;
  case AnaglyphMethod::kHalf:
    red = raise(Grey(l));
    break;
  case AnaglyphMethod::kOptimized:
    // Halves go up: green 255 with blue 0 gives 178.5, hence 179.
    red = raise(static_cast<int>(std::floor((7 * l.g + 3 * l.b) / 10.0 + 0.5)));
    break;
  case AnaglyphMethod::kDubois:
    red = raise(DuboisChannel(0, l, r));
    green = raise(DuboisChannel(1, l, r));
    blue = raise(DuboisChannel(2, l, r));
    break;
  }
  // Red is dropped after brightness is added; otherwise a missing sample at brightness 40 would
  // come out as red 40.
  return vPackPixel(left ? red : 0, green, blue);
}

TEST(MethodRowsTest, EveryMethodMatchesItsFormula) {
  constexpr int kWidth = 4096;
  const std::vector<vPixel> left = RowColours(kWidth, 1);
  std::vector<vPixel> right = RowColours(kWidth, 99);
  // RowColours starts with the same eight extreme colours whatever the seed. Reversing one row
  // keeps them from meeting their equals in the first eight columns.
  std::reverse(right.begin(), right.end());
  for (const AnaglyphMethodEntry &entry : AnaglyphMethods())
    for (const int brightness : {0, -50, 7, 50, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(std::string(entry.name) + " " + std::to_string(brightness));
      std::vector<vPixel> out(kWidth);
      // With a shift of 0, column x takes left[x], so Expected always gets a left sample here.
      RowFunctionFor(entry.method)(left.data(), right.data(), kWidth, 0,
                                   brightness, out.data());
      ExpectColumns(out, [&](int x) {
        return Expected(entry.method, &left[x], right[x], brightness);
      });
    }
}

TEST(MethodRowsTest, RedIsZeroWhereTheLeftSampleIsAbsent) {
  for (const AnaglyphMethodEntry &entry : AnaglyphMethods()) {
    SCOPED_TRACE(entry.name);
    ExpectMissingLeftSamples(RowFunctionFor(entry.method),
                             [&](const vPixel *left, vPixel right) {
                               // The 40 must equal the brightness ExpectMissingLeftSamples hands
                               // to the row.
                               return Expected(entry.method, left, right, 40);
                             });
  }
}

TEST(MethodRowsTest, DuboisWorkedValues) {
  struct Case {
    vPixel left, right, expected;
  };
  // Worked by hand from the fixed-point matrices. White over white: red
  // 65470 x 255 >> 16 = 254, green 65536 x 255 >> 16 = 255, blue 65535 x 255
  // >> 16 = 254.
  const Case cases[] = {
      {vPackPixel(0, 0, 0), vPackPixel(0, 0, 0), vPackPixel(0, 0, 0)},
      {vPackPixel(255, 255, 255), vPackPixel(255, 255, 255),
       vPackPixel(254, 255, 254)},
      // Red (29884 x 255) >> 16 = 116; green (-2621 x 255) >> 16 clamps to 0.
      {vPackPixel(255, 0, 0), vPackPixel(0, 0, 0), vPackPixel(116, 0, 0)},
      // Green (48103 x 200) >> 16 = 146; red and blue negative, so 0.
      {vPackPixel(0, 0, 0), vPackPixel(0, 200, 0), vPackPixel(0, 146, 0)},
      // Blue (80347 x 100) >> 16 = 122; green (-1180 x 100) >> 16 < 0.
      {vPackPixel(0, 0, 0), vPackPixel(0, 0, 100), vPackPixel(0, 0, 122)},
  };
  for (const Case &c : cases) {
    vPixel out = 0;
    ComposeDuboisRow(&c.left, &c.right, 1, 0, 0, &out);
    EXPECT_EQ(out, c.expected) << std::hex << c.left << " " << c.right;
  }
}

TEST(AnaglyphMethodTest, NamesLeadToTheirRows) {
  struct Case {
    const char *name;
    AnaglyphMethod method;
    AnaglyphComposer::RowFunction row;
  };
  const Case cases[] = {
      {"gray", AnaglyphMethod::kGray, ComposeMonochromeRow},
      {"color", AnaglyphMethod::kColor, ComposeColoredRow},
      {"half", AnaglyphMethod::kHalf, ComposeHalfColorRow},
      {"dubois", AnaglyphMethod::kDubois, ComposeDuboisRow},
      {"optimized", AnaglyphMethod::kOptimized, ComposeOptimizedRow},
  };
  // A method added to the table without a case here fails at this line.
  ASSERT_EQ(AnaglyphMethods().size(), std::size(cases));
  EXPECT_EQ(AnaglyphMethods()[0].method, AnaglyphMethod::kGray);
  for (const Case &c : cases) {
    EXPECT_EQ(AnaglyphMethodNamed(c.name), c.method) << c.name;
    EXPECT_STREQ(AnaglyphMethodName(c.method), c.name);
    EXPECT_EQ(RowFunctionFor(c.method), c.row) << c.name;
  }
  EXPECT_EQ(RowFunctionFor(AnaglyphMethod::kGray), AnaglyphComposer::RowFor(0));
  EXPECT_EQ(RowFunctionFor(AnaglyphMethod::kColor),
            AnaglyphComposer::RowFor(1));
  // Names match exactly: case, a trailing space or another spelling is enough to find nothing.
  for (const char *name : {"", "Gray", "dubois ", "colour", "half-color"})
    EXPECT_FALSE(AnaglyphMethodNamed(name).has_value()) << '"' << name << '"';
}

} // namespace
