#include "anaglyph/adjdialog.h"
#include "tests/gui/anaglyphmodel.h"
#include "tests/gui/dialogdriver.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/tgafixture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// A 24-bit TGA file read straight from its bytes; y counts from the top.
struct TgaBytes {
  std::string file;
  int width = 0;
  int height = 0;

  explicit TgaBytes(const std::string &path)
      : file(ReadBytes(path)), width(Word(file, 12)), height(Word(file, 14)) {}

  int Descriptor() const { return Byte(file, 17); }
  bool Complete() const {
    return Byte(file, 2) == 2 && Byte(file, 16) == 24 &&
           file.size() >= 18u + Byte(file, 0) + 3u * width * height;
  }
  // red, green, blue
  void At(int x, int y, int rgb[3]) const {
    const int row = Descriptor() == 0 ? height - 1 - y : y;
    const std::size_t at =
        18 + Byte(file, 0) + 3 * (std::size_t(row) * width + x);
    rgb[0] = Byte(file, at + 2);
    rgb[1] = Byte(file, at + 1);
    rgb[2] = Byte(file, at);
  }
};

// The file the program must write for the pair, `right` loaded last.
std::string ExpectedSave(const TgaBytes &left, const TgaBytes &right,
                         const AlignSettings &s) {
  const int width = right.width - std::abs(s.dx);
  const int height = right.height - std::abs(s.dy);
  std::string out = right.file.substr(0, 18);
  out[0] = 0;
  out[12] = static_cast<char>(width & 0xFF);
  out[13] = static_cast<char>(width >> 8);
  out[14] = static_cast<char>(height & 0xFF);
  out[15] = static_cast<char>(height >> 8);
  const int x0 = std::max(s.dx, 0);
  const int y0 = std::max(s.dy, 0);
  for (int row = 0; row < height; ++row) {
    const int y = right.Descriptor() == 0 ? y0 + height - 1 - row : y0 + row;
    for (int x = x0; x < x0 + width; ++x) {
      int l[3];
      int r[3];
      left.At(x - s.dx, y - s.dy, l);
      right.At(x, y, r);
      const EyeLevels fromLeft = Levels(l[0], l[1], l[2], s);
      const EyeLevels fromRight = Levels(r[0], r[1], r[2], s);
      out += static_cast<char>(fromRight.blue);
      out += static_cast<char>(fromRight.green);
      out += static_cast<char>(fromLeft.red);
    }
  }
  return out;
}

// Mean difference of the 11 x 11 pixels around two points, in green.
double PatchDifference(const TgaBytes &a, int ax, int ay, const TgaBytes &b,
                       int bx, int by) {
  double sum = 0;
  for (int j = -5; j <= 5; ++j) {
    for (int i = -5; i <= 5; ++i) {
      int p[3], q[3];
      a.At(ax + i, ay + j, p);
      b.At(bx + i, by + j, q);
      sum += std::abs(p[1] - q[1]);
    }
  }
  return sum / 121;
}

void ExpectSavedEquals(const std::string &saved, const std::string &expected,
                       int width) {
  ASSERT_EQ(saved.size(), expected.size());
  EXPECT_EQ(saved.substr(0, 18), expected.substr(0, 18)) << "header";
  const auto [a, b] =
      std::mismatch(saved.begin(), saved.end(), expected.begin());
  if (a == saved.end() || a - saved.begin() < 18)
    return;
  const std::size_t at = a - saved.begin() - 18;
  const std::size_t rowBytes = 3 * std::size_t(width);
  ADD_FAILURE() << "first different byte " << at + 18 << ": stored row "
                << at / rowBytes << ", column " << at % rowBytes / 3
                << ", channel "
                << "BGR"[at % 3] << ": " << Byte(saved, at + 18)
                << " instead of "
                << static_cast<int>(static_cast<std::uint8_t>(*b));
}

// The real pair, read from its files, and loaded into the window.
class RealPairTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(left.Complete() && right.Complete());
    ASSERT_EQ(left.width, right.width);
    ASSERT_EQ(left.height, right.height);
    Answer(leftPath);
    Press(idLoadLeft);
    Answer(rightPath);
    Press(idLoadRight);
  }

  const std::string leftPath = LUMIVEX_DATA_DIR "/aloe_L.tga";
  const std::string rightPath = LUMIVEX_DATA_DIR "/aloe_R.tga";
  const TgaBytes left{leftPath};
  const TgaBytes right{rightPath};
};

} // namespace

TEST_F(RealPairTest, SavedAnaglyphEqualsOneMadeFromTheFiles) {
  const struct {
    int colored;
    int dx;
    int dy;
    int brightness;
  } cases[] = {
      {0, 12, -3, 25},
      {1, -20, 7, -30},
      {1, 12, -3, 25},
      {0, -20, 7, -30},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE("colored " + std::to_string(c.colored) + ", dx " +
                 std::to_string(c.dx) + ", dy " + std::to_string(c.dy) +
                 ", brightness " + std::to_string(c.brightness));
    alignSettings.colored = c.colored;
    alignSettings.dx = c.dx;
    alignSettings.dy = c.dy;
    alignSettings.brightness = c.brightness;
    const std::string savedPath =
        FolderPath() + "/aloe3d_" + std::to_string(n++) + ".tga";
    Press(idMake3D);
    Answer(savedPath);
    window->WindowCommand(idSave3D, 0, C_Menu);

    EXPECT_TRUE(NoticeTexts().empty());
    EXPECT_EQ(Status(), "Viewing 3D");
    ExpectSavedEquals(ReadBytes(savedPath),
                      ExpectedSave(left, right, alignSettings),
                      right.width - std::abs(c.dx));
  }
}

// A user aligns the pair by clicking the same feature of the aloe in each
// picture and pressing "Adjust" before building and saving.
TEST_F(RealPairTest, AligningByClickedPointsSavesThatShift) {
  const AlignPoint leftFeature{240, 140};
  const AlignPoint rightFeature{191, 140};
  const double same = PatchDifference(left, 240, 140, right, 191, 140);
  EXPECT_LT(same, 0.5 * PatchDifference(left, 240, 140, right, 196, 140));
  EXPECT_LT(same, 0.5 * PatchDifference(left, 240, 140, right, 186, 140));

  QWidget *area = Pane()->DrawingArea();
  Press(idShowLeft);
  QTest::mouseClick(area, Qt::LeftButton, {},
                    QPoint(leftFeature.x, leftFeature.y));
  Press(idShowRight);
  QTest::mouseClick(area, Qt::LeftButton, {},
                    QPoint(rightFeature.x, rightFeature.y));

  Press(idAdjust);
  DialogDriver drive{window->Adjustments()};
  drive.Click(idUpdatePoints);
  drive.Click(idAdjustByPoints);
  auto *offset = drive.Get<QLabel>(idOffsetText);
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->text().toStdString(), " dX= -49 dY= 0");
  Press(idMake3D);
  const std::string savedPath = FolderPath() + "/aligned.tga";
  Answer(savedPath);
  window->WindowCommand(idSave3D, 0, C_Menu);

  EXPECT_TRUE(NoticeTexts().empty());
  AlignSettings shift;
  shift.dx = rightFeature.x - leftFeature.x;
  shift.dy = rightFeature.y - leftFeature.y;
  const std::string saved = ReadBytes(savedPath);
  EXPECT_EQ(Word(saved, 12), right.width - 49);
  EXPECT_EQ(Word(saved, 14), right.height);
  ExpectSavedEquals(saved, ExpectedSave(left, right, shift), right.width - 49);
}
