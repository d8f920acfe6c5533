/*
 * Pins down the arithmetic of one anaglyph row, from the grey level of a single colour up to whole
 * rows of bytes. GrayLevel is checked against fixed numbers and then used to work out what the
 * pixel row composers should give for each shift. Those composers in turn serve as the reference
 * for the BGR byte versions, so a mistake in GrayLevel can show up in the later tests as well.
 */
#include "anaglyph/anaglyphrow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

TEST(GrayLevelTest, WorkedValues) {
  struct Case {
    unsigned red, green, blue;
    int brightness, level;
  };
  // Pure red, green and blue give 82, 101 and 70, which add up to 253, yet white gives 255:
  // fractions may be dropped only after the channels are summed. The brightness is added to the
  // level and the result held to 0 to 255, so 147 + 100 is 247. With INT_MAX a plain int addition
  // would overflow.
  const Case cases[] = {
      {255, 255, 255, 0, 255},       {255, 0, 0, 0, 82},
      {0, 255, 0, 0, 101},           {0, 0, 255, 0, 70},
      {100, 150, 200, 0, 147},       {0, 0, 0, 40, 40},
      {10, 20, 30, -40, 0},          {100, 150, 200, 100, 247},
      {255, 255, 255, 1, 255},       {0, 0, 0, INT_MAX, 255},
      {255, 255, 255, INT_MAX, 255}, {255, 255, 255, INT_MIN, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GrayLevel(c.red, c.green, c.blue, c.brightness), c.level)
        << c.red << "," << c.green << "," << c.blue << " " << c.brightness;
}

using RowComposer = void (*)(const vPixel *, const vPixel *, int, int, int,
                             vPixel *);

TEST(ComposeRowTest, TakesLeftSampleShiftedByDx) {
  constexpr int kWidth = 6;
  std::vector<vPixel> left, right;
  // The factors keep each channel within 0 to 255 for the six columns and make the columns differ,
  // so a sample taken from the wrong one is noticed.
  for (int x = 0; x < kWidth; ++x) {
    left.push_back(vPackPixel(30 + 40 * x, 200 - 30 * x, 10 + 7 * x));
    right.push_back(vPackPixel(250 - 20 * x, 5 + 45 * x, 90 + 11 * x));
  }
  struct Case {
    int dx;
    bool hasLeftRow;
    std::vector<int> leftColumn; // -1: no left sample
  };
  // Output column x takes left column x - dx: with dx 3, column 3 takes 0 and the first three have
  // none. A shift of the full width or more leaves no sample, and neither does a null left row.
  // For INT_MIN the plain subtraction would overflow an int.
  const Case cases[] = {
      {0, true, {0, 1, 2, 3, 4, 5}},
      {3, true, {-1, -1, -1, 0, 1, 2}},
      {-2, true, {2, 3, 4, 5, -1, -1}},
      {5, true, {-1, -1, -1, -1, -1, 0}},
      {-5, true, {5, -1, -1, -1, -1, -1}},
      {6, true, {-1, -1, -1, -1, -1, -1}},
      {-6, true, {-1, -1, -1, -1, -1, -1}},
      {INT_MAX, true, {-1, -1, -1, -1, -1, -1}},
      {INT_MIN, true, {-1, -1, -1, -1, -1, -1}},
      {0, false, {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dx);
    std::vector<vPixel> mono(kWidth), colored(kWidth);
    const vPixel *leftRow = c.hasLeftRow ? left.data() : nullptr;
    ComposeMonochromeRow(leftRow, right.data(), kWidth, c.dx, 0, mono.data());
    ComposeColoredRow(leftRow, right.data(), kWidth, c.dx, 0, colored.data());
    for (int x = 0; x < kWidth; ++x) {
      SCOPED_TRACE(x);
      const int from = c.leftColumn[x];
      const vPixel r = right[x];
      const unsigned gray =
          GrayLevel(vPixelRed(r), vPixelGreen(r), vPixelBlue(r), 0);
      // In the monochrome kind the left picture's grey level becomes red and the right one's fills
      // green and blue. The coloured kind takes the channels as they are. A missing left sample
      // gives red 0 in both.
      const unsigned leftGray =
          from < 0 ? 0
                   : GrayLevel(vPixelRed(left[from]), vPixelGreen(left[from]),
                               vPixelBlue(left[from]), 0);
      EXPECT_EQ(mono[x], vPackPixel(leftGray, gray, gray));
      const unsigned leftRed = from < 0 ? 0 : vPixelRed(left[from]);
      EXPECT_EQ(colored[x], vPackPixel(leftRed, vPixelGreen(r), vPixelBlue(r)));
    }
  }
}

// Brightness applies to samples that exist. Where the left one is missing, red stays 0 even at
// INT_MAX, while the black right pixel beside it rises to 255 in green and blue.
TEST(ComposeRowTest, BrightnessClampsAndLeavesMissingRedBlack) {
  const vPixel white = vPackPixel(255, 255, 255);
  const vPixel black = vPackPixel(0, 0, 0);
  struct Case {
    const char *name;
    RowComposer compose;
    int brightness;
    bool hasLeft;
    vPixel left, right, expected;
  };
  // In "mono +50" pure red has level 82 and gives 132, and the right colour has level 147 and
  // gives 197. In "colored -50" red 100 becomes 50, green 30 stops at 0 and blue 60 becomes 10.
  const Case cases[] = {
      {"mono +50 no left", ComposeMonochromeRow, 50, false, black, white,
       vPackPixel(0, 255, 255)},
      {"colored +50 no left", ComposeColoredRow, 50, false, black, white,
       vPackPixel(0, 255, 255)},
      {"mono +50", ComposeMonochromeRow, 50, true, vPackPixel(255, 0, 0),
       vPackPixel(100, 150, 200), vPackPixel(132, 197, 197)},
      {"colored -50", ComposeColoredRow, -50, true, vPackPixel(100, 0, 0),
       vPackPixel(0, 30, 60), vPackPixel(50, 0, 10)},
      {"colored -50 no left", ComposeColoredRow, -50, false, black,
       vPackPixel(0, 30, 60), vPackPixel(0, 0, 10)},
      {"mono INT_MAX", ComposeMonochromeRow, INT_MAX, true, white, white,
       white},
      {"colored INT_MAX no left", ComposeColoredRow, INT_MAX, false, black,
       black, vPackPixel(0, 255, 255)},
      {"colored INT_MIN", ComposeColoredRow, INT_MIN, true, white, white,
       black},
  };
  for (const Case &c : cases) {
    vPixel out = 0;
    // A row of one pixel with no shift, so the null pointer alone decides whether there is a left
    // sample.
    c.compose(c.hasLeft ? &c.left : nullptr, &c.right, 1, 0, c.brightness,
              &out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// The byte rows against the pixel rows they stand for. Every colour there
// is goes through the grey level once, on each side (the coloured row only
// picks bytes); then rows of widths around the block and vector lengths,
// with brightness of both signs.
TEST(BgrRowTest, GivesThePixelRowsBytes) {
  struct Kind {
    const char *name;
    RowComposer pixels;
    BgrRowFunction bytes;
  };
  const Kind kinds[] = {
      {"mono", ComposeMonochromeRow, ComposeMonochromeBgrRow},
      {"colored", ComposeColoredRow, ComposeColoredBgrRow},
  };
  // Composes the row as pixels, turns both inputs and the result into bytes, and expects the byte
  // function to give the same. The shift is 0 because the byte functions take none.
  const auto check = [](const Kind &kind, const std::vector<vPixel> &left,
                        const std::vector<vPixel> &right, int brightness) {
    const int width = static_cast<int>(right.size());
    std::vector<vPixel> expected(right.size());
    kind.pixels(left.data(), right.data(), width, 0, brightness,
                expected.data());
    // Three bytes a pixel in the order blue, green, red, the layout the byte functions read and
    // write.
    const auto bytesOf = [](const std::vector<vPixel> &pixels) {
      std::vector<std::uint8_t> bytes(3 * pixels.size());
      for (std::size_t x = 0; x < pixels.size(); ++x) {
        bytes[3 * x] = static_cast<std::uint8_t>(vPixelBlue(pixels[x]));
        bytes[3 * x + 1] = static_cast<std::uint8_t>(vPixelGreen(pixels[x]));
        bytes[3 * x + 2] = static_cast<std::uint8_t>(vPixelRed(pixels[x]));
      }
      return bytes;
    };
    const std::vector<std::uint8_t> leftBytes = bytesOf(left);
    const std::vector<std::uint8_t> rightBytes = bytesOf(right);
    const std::vector<std::uint8_t> wanted = bytesOf(expected);
    // A canary past the end catches a row that writes too far.
    std::vector<std::uint8_t> out(wanted.size() + 1, 0xA5);
    kind.bytes(leftBytes.data(), rightBytes.data(), width, brightness,
               out.data());
    // Also covers width 0, where the buffer holds just the canary and nothing may be written.
    EXPECT_EQ(out.back(), 0xA5) << kind.name << " width " << width;
    out.pop_back();
    EXPECT_TRUE(out == wanted)
        << kind.name << " width " << width << " brightness " << brightness;
  };

  // All 2^24 colours, one in each element. The second list runs backwards, so black on the left
  // meets white on the right and each side still sees every colour once.
  std::vector<vPixel> every(1 << 24), reversed(1 << 24);
  for (std::uint32_t c = 0; c < every.size(); ++c) {
    every[c] = 0xFF000000u | c;
    reversed[c] = 0xFF000000u | (0xFFFFFFu - c);
  }
  check(kinds[0], every, reversed, 0);

  // The widths lie on both sides of 16 and 1024, and 2100 is two lengths of 1024 with 52 left
  // over. Brightness 255 and 300 take every level to the top, and INT_MIN takes it to 0.
  for (const int width : {0, 1, 15, 16, 17, 1023, 1024, 1025, 2100})
    for (const int brightness : {0, 37, -90, 255, 300, INT_MIN})
      for (const Kind &kind : kinds) {
        std::vector<vPixel> left(width), right(width);
        for (int x = 0; x < width; ++x) {
          // Unsigned multiplication wraps round, and the shift by 8 leaves 24 bits, so the index
          // stays inside the list; the mask does the same for the right side. Column 1 takes
          // entries 10368889 and 41480, which mixes the colours yet repeats them on each run.
          left[x] = every[(x * 2654435761u) >> 8];
          right[x] = every[(x * 40503u + 977u) & 0xFFFFFF];
        }
        check(kind, left, right, brightness);
      }
}

} // namespace
