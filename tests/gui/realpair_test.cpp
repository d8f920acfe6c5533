/*
 * Rebuilds, from two picture files on disk, the anaglyph that the window should save, and compares
 * the two byte by byte. The fixture reads both files itself and also loads them through the
 * window, so the expected bytes come from the files and not from the window's canvases. One test
 * sets the shared alignSettings directly; the other reaches a shift through mouse clicks and the
 * adjustment dialog. Both then build before they save.
 */
#include "anaglyph/adjdialog.h"
#include "tests/gui/anaglyphmodel.h"
#include "tests/gui/dialogdriver.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/tgafile.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The file the program must write for the pair, `right` loaded last.
std::string ExpectedSave(const TgaFile &left, const TgaFile &right,
                         const AlignSettings &s) {
  // Just the overlap of the shifted pictures is saved, so a shift of either sign costs its
  // absolute value in columns or rows.
  const int width = right.width - std::abs(s.dx);
  const int height = right.height - std::abs(s.dy);
  std::string out = right.bytes.substr(0, TgaFile::kHeaderBytes);
  // The first byte of a TGA header gives the length of an ID field; it is zero because the pixels
  // follow the header at once.
  out[0] = 0;
  out[12] = static_cast<char>(width & 0xFF);
  out[13] = static_cast<char>(width >> 8);
  out[14] = static_cast<char>(height & 0xFF);
  out[15] = static_cast<char>(height >> 8);
  out.resize(out.size() + 3 * std::size_t(width) * height);
  // Taken after the resize, which may move the string's buffer.
  char *pixel = out.data() + TgaFile::kHeaderBytes;
  // The overlap in the right picture's coordinates. With dx = 12 it starts at x = 12, paired with
  // the left picture's column 0; with dx = -20 it starts at x = 0, paired with column 20.
  const int x0 = std::max(s.dx, 0);
  const int y0 = std::max(s.dy, 0);
  for (int row = 0; row < height; ++row) {
    // The header is copied from the right file, so the rows follow that file's order: stored
    // bottom up, row 0 is the overlap's lowest.
    const int y = right.TopFirst() ? y0 + row : y0 + height - 1 - row;
    for (int x = x0; x < x0 + width; ++x, pixel += 3) {
      const Rgb l = left.At(x - s.dx, y - s.dy);
      const Rgb r = right.At(x, y);
      const EyeLevels fromLeft = Levels(l.r, l.g, l.b, s);
      const EyeLevels fromRight = Levels(r.r, r.g, r.b, s);
      // TGA stores blue, green, red: the right eye gives the first two, the left eye the red.
      pixel[0] = static_cast<char>(fromRight.blue);
      pixel[1] = static_cast<char>(fromRight.green);
      pixel[2] = static_cast<char>(fromLeft.red);
    }
  }
  return out;
}

// Mean difference of the 11 x 11 pixels around two points, in green.
double PatchDifference(const TgaFile &a, int ax, int ay, const TgaFile &b,
                       int bx, int by) {
  // Both points must lie at least 5 pixels inside their pictures.
  double sum = 0;
  for (int j = -5; j <= 5; ++j)
    for (int i = -5; i <= 5; ++i)
      sum += std::abs(a.At(ax + i, ay + j).g - b.At(bx + i, by + j).g);
  return sum / 121;
}

// Names the first differing pixel, since a dump of two whole pictures would be unreadable. The
// sizes must match first, because std::mismatch takes no end for the second string.
void ExpectSavedEquals(const std::string &saved, const std::string &expected,
                       int width) {
  constexpr std::size_t kHeader = TgaFile::kHeaderBytes;
  ASSERT_EQ(saved.size(), expected.size());
  EXPECT_EQ(saved.substr(0, kHeader), expected.substr(0, kHeader)) << "header";
  if (saved == expected)
    return;
  const auto [a, b] =
      std::mismatch(saved.begin(), saved.end(), expected.begin());
  const std::size_t first = a - saved.begin();
  // A header difference is already reported above, and the subtraction below would wrap around.
  if (first < kHeader)
    return;
  // With a width of 100, pixel byte 304 is in stored row 1, column 1, channel G.
  const std::size_t at = first - kHeader;
  const std::size_t rowBytes = 3 * std::size_t(width);
  ADD_FAILURE() << "first different byte " << at + kHeader << ": stored row "
                << at / rowBytes << ", column " << at % rowBytes / 3
                << ", channel "
                << "BGR"[at % 3] << ": " << Byte(saved, at + kHeader)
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
    // The answer is queued before the press, which opens the file dialog that uses it.
    Answer(leftPath);
    Press(idLoadLeft);
    Answer(rightPath);
    Press(idLoadRight);
  }

  const std::string leftPath = LUMIVEX_DATA_DIR "/aloe_L.tga";
  const std::string rightPath = LUMIVEX_DATA_DIR "/aloe_R.tga";
  // Members are initialised in the order of declaration, so the paths must stay above the files.
  const TgaFile left = TgaFile::Read(leftPath);
  const TgaFile right = TgaFile::Read(rightPath);
};

} // namespace

TEST_F(RealPairTest, SavedAnaglyphEqualsOneMadeFromTheFiles) {
  // Each colour mode meets both signs of each shift.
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
    // A new name for each case keeps an earlier save from passing for a later one.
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
  // Checks the chosen points themselves: moving the right one 5 pixels either way must more than
  // double the difference.
  const double same = PatchDifference(left, 240, 140, right, 191, 140);
  EXPECT_LT(same, 0.5 * PatchDifference(left, 240, 140, right, 196, 140));
  EXPECT_LT(same, 0.5 * PatchDifference(left, 240, 140, right, 186, 140));

  QWidget *area = Pane()->DrawingArea();
  // A click is recorded for the eye on view, so each picture is shown before its click.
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
  // The shift is 191 - 240 = -49 across and 0 down; colour mode and brightness keep their
  // defaults, as the test never changes them.
  AlignSettings shift;
  shift.dx = rightFeature.x - leftFeature.x;
  shift.dy = rightFeature.y - leftFeature.y;
  const std::string saved = ReadBytes(savedPath);
  EXPECT_EQ(Word(saved, 12), right.width - 49);
  EXPECT_EQ(Word(saved, 14), right.height);
  ExpectSavedEquals(saved, ExpectedSave(left, right, shift), right.width - 49);
}
