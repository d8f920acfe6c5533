// The anaglyph methods for every pair of glasses, against their formulas
// written out again: each channel from the eye whose filter passes it.

#include "anaglyph/anaglyphmethod.h"
#include "anaglyph/anaglyphrow.h"
#include "anaglyph/methodrows.h"
#include "tests/align/rowcolours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Red, green and blue, 0..255.
using Rgb = std::array<int, 3>;

Rgb Split(vPixel p) {
  return {static_cast<int>(vPixelRed(p)), static_cast<int>(vPixelGreen(p)),
          static_cast<int>(vPixelBlue(p))};
}

int Grey(Rgb c) {
  const int luma = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
  return (luma + c[0] + c[1] + c[2]) / 4;
}

// Whether each of red, green and blue reaches the eye through the left
// filter: red/cyan red, green/magenta green, amber/blue red and green.
struct GlassesFacts {
  Glasses glasses;
  bool left[3];
  // Dubois's matrix in 16.16 fixed point, as FFmpeg holds it (arcd, agmd,
  // aybd).
  long long dubois[3][6];
};

// clang-format off
const GlassesFacts kGlasses[] = {
    {Glasses::kRedCyan, {true, false, false},
     {{29884, 32768, 11534, -2818, -5767, -131},
      {-2621, -2490, -1049, 24773, 48103, -1180},
      {-983, -1376, -328, -4719, -7406, 80347}}},
    {Glasses::kGreenMagenta, {false, true, false},
     {{-4063, -10354, -2556, 34669, 46203, 1573},
      {18612, 43778, 9372, -1049, -983, -4260},
      {-983, -1769, 1376, 590, 4915, 61407}}},
    {Glasses::kAmberBlue, {true, true, false},
     {{69599, -13435, 19595, -1048, -8061, -1114},
      {-1704, 59507, 4456, 393, 4063, -1114},
      {-2490, -11338, 1442, 6160, 12124, 59703}}},
};
// clang-format on

// Channel c of the anaglyph before brightness, the left sample given.
int Channel(AnaglyphMethod method, const GlassesFacts &g, int c, Rgb l, Rgb r) {
  const bool fromLeft = g.left[c];
  // The eye behind the one-colour filter gives its grey level in "half".
  const int leftChannels = g.left[0] + g.left[1] + g.left[2];
  const bool greyEyeIsLeft = leftChannels == 1;
  switch (method) {
  case AnaglyphMethod::kGray:
    return Grey(fromLeft ? l : r);
  case AnaglyphMethod::kColor:
    return fromLeft ? l[c] : r[c];
  case AnaglyphMethod::kHalf:
    if (fromLeft)
      return greyEyeIsLeft ? Grey(l) : l[c];
    return greyEyeIsLeft ? r[c] : Grey(r);
  case AnaglyphMethod::kDubois: {
    const long long *m = g.dubois[c];
    const long long sum = m[0] * l[0] + m[1] * l[1] + m[2] * l[2] +
                          m[3] * r[0] + m[4] * r[1] + m[5] * r[2];
    return static_cast<int>(std::clamp<long long>(
        static_cast<long long>(std::floor(sum / 65536.0)), 0, 255));
  }
  case AnaglyphMethod::kOptimized:
    break;
  }
  return -1;
}

// Brightness added last and held to 0..255; without a left sample, the
// left eye's channels are 0 and the right eye's take the left as black.
vPixel Expected(AnaglyphMethod method, const GlassesFacts &g,
                const vPixel *left, vPixel right, int brightness) {
  const Rgb r = Split(right);
  const Rgb l = left ? Split(*left) : Rgb{0, 0, 0};
  int out[3];
  for (int c = 0; c < 3; ++c) {
    const long long raised =
        static_cast<long long>(Channel(method, g, c, l, r)) + brightness;
    out[c] = !left && g.left[c]
                 ? 0
                 : static_cast<int>(std::clamp<long long>(raised, 0, 255));
  }
  return vPackPixel(static_cast<unsigned>(out[0]),
                    static_cast<unsigned>(out[1]),
                    static_cast<unsigned>(out[2]));
}

constexpr AnaglyphMethod kMethods[] = {
    AnaglyphMethod::kGray, AnaglyphMethod::kColor, AnaglyphMethod::kHalf,
    AnaglyphMethod::kDubois};

TEST(GlassesRowsTest, EveryMethodForEveryGlassesMatchesItsFormula) {
  constexpr int kWidth = 2048;
  const std::vector<vPixel> left = RowColours(kWidth, 3);
  std::vector<vPixel> right = RowColours(kWidth, 77);
  std::reverse(right.begin(), right.end());
  for (const GlassesFacts &g : kGlasses)
    for (const AnaglyphMethod method : kMethods)
      for (const int brightness : {0, -50, 11, 50, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(std::string(GlassesName(g.glasses)) + " " +
                     AnaglyphMethodName(method) + " " +
                     std::to_string(brightness));
        const AnaglyphComposer::RowFunction row =
            RowFunctionFor(method, g.glasses);
        ASSERT_NE(row, nullptr);
        std::vector<vPixel> out(kWidth);
        row(left.data(), right.data(), kWidth, 0, brightness, out.data());
        ExpectColumns(out, [&](int x) {
          return Expected(method, g, &left[x], right[x], brightness);
        });
      }
}

TEST(GlassesRowsTest, TheLeftEyesChannelsAreZeroWhereItHasNoSample) {
  for (const GlassesFacts &g : kGlasses)
    for (const AnaglyphMethod method : kMethods) {
      SCOPED_TRACE(std::string(GlassesName(g.glasses)) + " " +
                   AnaglyphMethodName(method));
      ExpectMissingLeftSamples(RowFunctionFor(method, g.glasses),
                               [&](const vPixel *left, vPixel right) {
                                 return Expected(method, g, left, right, 40);
                               });
    }
}

// Red/cyan keeps the rows it had, the window's two among them; the
// optimised method is made for red/cyan alone.
TEST(GlassesRowsTest, EachMethodHasTheRowsOfItsGlasses) {
  const struct {
    AnaglyphMethod method;
    Glasses glasses;
    AnaglyphComposer::RowFunction row;
  } cases[] = {
      {AnaglyphMethod::kGray, Glasses::kRedCyan, ComposeMonochromeRow},
      {AnaglyphMethod::kColor, Glasses::kRedCyan, ComposeColoredRow},
      {AnaglyphMethod::kHalf, Glasses::kRedCyan, ComposeHalfColorRow},
      {AnaglyphMethod::kDubois, Glasses::kRedCyan, ComposeDuboisRow},
      {AnaglyphMethod::kOptimized, Glasses::kRedCyan, ComposeOptimizedRow},
      {AnaglyphMethod::kGray, Glasses::kGreenMagenta,
       ComposeGreenMagentaGrayRow},
      {AnaglyphMethod::kDubois, Glasses::kAmberBlue, ComposeAmberBlueDuboisRow},
      {AnaglyphMethod::kOptimized, Glasses::kGreenMagenta, nullptr},
      {AnaglyphMethod::kOptimized, Glasses::kAmberBlue, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RowFunctionFor(c.method, c.glasses), c.row)
        << AnaglyphMethodName(c.method) << " " << GlassesName(c.glasses);
  EXPECT_EQ(WhyNoRows(AnaglyphMethod::kOptimized, Glasses::kAmberBlue),
            "--method optimized is made for red-cyan glasses only, not for "
            "--glasses amber-blue");
  EXPECT_EQ(WhyNoRows(AnaglyphMethod::kDubois, Glasses::kGreenMagenta), "");

  ASSERT_EQ(AllGlasses().size(), std::size(kGlasses));
  EXPECT_EQ(AllGlasses()[0].glasses, Glasses::kRedCyan);
  for (const GlassesEntry &entry : AllGlasses()) {
    EXPECT_EQ(GlassesNamed(entry.name), entry.glasses);
    EXPECT_STREQ(GlassesName(entry.glasses), entry.name);
  }
  for (const char *name : {"", "red/cyan", "Red-Cyan", "amber", "redcyan"})
    EXPECT_FALSE(GlassesNamed(name).has_value()) << '"' << name << '"';
}

} // namespace
