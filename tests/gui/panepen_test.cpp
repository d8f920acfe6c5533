#include "tests/gui/windowfixture.h"

#include "v/vcolor.h"

#include <cstdint>
#include <ostream>

namespace {

// Prints a colour as gtest reports a mismatch.
struct ShownColour {
  vColor colour;
  bool operator==(const ShownColour &) const = default;
};
std::ostream &operator<<(std::ostream &out, const ShownColour &shown) {
  return out << "rgb(" << shown.colour.r() << ", " << shown.colour.g() << ", "
             << shown.colour.b() << ")";
}
ShownColour Rgb(std::uint32_t rgb) {
  return {vColor(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF)};
}

// A 6 x 5 picture in which no two pixels, nor the two eyes, share a
// component.
TgaFixture Eye(int seed, std::uint8_t descriptor) {
  TgaFixture eye;
  eye.descriptor = descriptor;
  eye.color = [seed](int x, int y) {
    return static_cast<std::uint32_t>((10 + x * 40 + seed) << 16 |
                                      (20 + y * 45 + seed) << 8 |
                                      (30 + x * 6 + y * 37 + seed));
  };
  return eye;
}

class PanePenTest : public WindowTest {
protected:
  ShownColour Pen() const { return {Pane()->pen.GetColor()}; }
};

// The pen takes the colour of the last pixel a load draws: the file's last
// one, at the right end of the top row of a picture stored bottom up and
// of the bottom row of one stored top down; in a file cut short, the pixel
// that the rest of its row repeats.
TEST_F(PanePenTest, TakesTheColourOfTheLastPixelALoadDraws) {
  const auto channels = [](std::uint32_t red, std::uint32_t green,
                           std::uint32_t blue) {
    return (red & 0xFF0000) | (green & 0xFF00) | (blue & 0xFF);
  };
  const struct {
    const char *what;
    std::uint8_t descriptor;
    std::size_t bytesKept; // of 18 + 90; 0 for all
    // The colour expected, from the eye's pixels.
    std::function<std::uint32_t(const TgaFixture &)> last;
  } cases[] = {
      {"stored bottom up", 0, 0,
       [](const TgaFixture &f) { return f.color(5, 0); }},
      {"stored top down", 0x20, 0,
       [](const TgaFixture &f) { return f.color(5, 4); }},
      {"stored top down, cut after its last row's 4th pixel", 0x20,
       18 + 72 + 12, [](const TgaFixture &f) { return f.color(3, 4); }},
      {"stored bottom up, cut inside its last row's 3rd pixel", 0, 18 + 72 + 7,
       [&](const TgaFixture &f) {
         return channels(f.color(1, 0), f.color(1, 0), f.color(2, 0));
       }},
  };
  for (const auto &c : cases) {
    for (const ItemVal side : {idLoadLeft, idLoadRight}) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (side == idLoadLeft ? ", left" : ", right"));
      const TgaFixture eye = Eye(side == idLoadLeft ? 1 : 2, c.descriptor);
      std::string bytes = eye.Bytes();
      if (c.bytesKept > 0)
        bytes.resize(c.bytesKept);
      const std::string path = FolderPath() + "/eye.tga";
      ASSERT_TRUE(WriteBytes(path, bytes));
      Load(side, path);
      ASSERT_THAT(NoticeTexts(), testing::IsEmpty());
      EXPECT_EQ(Pen(), Rgb(c.last(eye)));
    }
  }
}

// A file refused before its first pixel leaves the pen as it was: black
// at the start, the last load's colour after one.
TEST_F(PanePenTest, ARefusedFileLeavesThePen) {
  TgaFixture deep = Eye(1, 0);
  deep.pixelDepth = 16;
  const std::string refused = Write("deep.tga", deep);
  Load(idLoadLeft, refused);
  EXPECT_EQ(Pen(), Rgb(0x000000));
  const TgaFixture right = Eye(2, 0x20);
  Load(idLoadRight, Write("right.tga", right));
  Load(idLoadLeft, refused);
  EXPECT_THAT(NoticeTexts(), testing::ElementsAre("3TGA not 24 bit !!!",
                                                  "3TGA not 24 bit !!!"));
  EXPECT_EQ(Pen(), Rgb(right.color(5, 4)));
}

// "Zeb 3D" leaves the pen at the anaglyph's last pixel, at the bottom
// right: the left eye's red over the right eye's green and blue, brightened.
TEST_F(PanePenTest, ABuildLeavesTheAnaglyphsLastPixel) {
  const TgaFixture left = Eye(1, 0);
  const TgaFixture right = Eye(2, 0);
  Load(idLoadLeft, Write("left.tga", left));
  Load(idLoadRight, Write("right.tga", right));
  alignSettings.colored = 1;
  alignSettings.brightness = 3;
  Press(idMake3D);
  ASSERT_THAT(NoticeTexts(), testing::IsEmpty());
  const std::uint32_t red = left.color(5, 4) >> 16 & 0xFF;
  const std::uint32_t rest = right.color(5, 4) & 0xFFFF;
  EXPECT_EQ(Pen(), Rgb((red + 3) << 16 | (((rest >> 8) + 3) << 8) |
                       ((rest & 0xFF) + 3)));
}

} // namespace
