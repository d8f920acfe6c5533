/*
 * Works the Adjustments dialog through its own widgets, by mouse and keyboard, and checks that
 * alignSettings and the texts on show agree. The dialog's controls write to alignSettings, which
 * outlives a hidden dialog and is read by the next idMake3D; the picture already on view stays as
 * it is. Vertical shifts change sign on the way to the screen: a dy of -3 is shown as dY= 3,
 * upwards being positive for the reader.
 */
#include "anaglyph/adjdialog.h"

#include "tests/gui/dialogdriver.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/tgafixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <climits>

namespace {

// The Adjustments dialog of a fresh main window, opened with "3D Adjust".
class AdjDialogTest : public WindowTest {
protected:
  // The base class has to run first, because the driver and Open both need its window.
  void SetUp() override {
    WindowTest::SetUp();
    drive.dialog = window->Adjustments();
    Open();
  }

  // A failed ASSERT leaves only this helper, not the test that called it.
  void Open() {
    Press(idAdjust);
    ASSERT_TRUE(Dialog().IsDisplayed());
  }
  void Hide() {
    drive.Click(M_OK);
    ASSERT_FALSE(Dialog().IsDisplayed());
  }

  AdjDialog &Dialog() const { return *window->Adjustments(); }
  // A missing label gives an empty string, so the comparison fails instead of the test crashing.
  std::string Text(ItemVal id) const {
    auto *label = drive.Get<QLabel>(id);
    return label ? label->text().toStdString() : "";
  }
  std::string Offset() const { return Text(idOffsetText); }
  bool Colored() const { return drive.Get<QCheckBox>(idColored)->isChecked(); }

  // Each Answer sets the path for the load that follows, so it must come before its Press.
  void LoadPair(const TgaFixture &left, const TgaFixture &right) {
    left.Write(FolderPath() + "/l.tga");
    right.Write(FolderPath() + "/r.tga");
    Answer(FolderPath() + "/l.tga");
    Press(idLoadLeft);
    Answer(FolderPath() + "/r.tga");
    Press(idLoadRight);
  }

  // The click counts for the picture on view, so a test shows the left or the right one first.
  void ClickPane(int x, int y) const {
    QTest::mouseClick(Pane()->DrawingArea(), Qt::LeftButton, {}, QPoint(x, y));
  }

  DialogDriver drive;
};

TEST_F(AdjDialogTest, FirstShowingStartsAtZero) {
  EXPECT_EQ(Offset(), " dX= 0 dY= 0");
  EXPECT_EQ(Text(idLeftPointText), "  Left point=<0,0>");
  EXPECT_EQ(Text(idRightPointText), "  Right point=<0,0>");
  EXPECT_EQ(Text(idBrightnessText),
            "darker                00              lighter");
  EXPECT_FALSE(Colored());
  EXPECT_EQ(drive.Get<QSlider>(idBrightnessSlider)->value(), 50);
  EXPECT_EQ(drive.Get<QSpinBox>(idStepSpinner)->value(), 1);
  EXPECT_EQ(Dialog().DialogWindow()->windowTitle(), "Adjustments");
}

// The cases build on each other. The slider runs from 0 to 100 and brightness is its value less
// 50: Home gives 0 and -50, End 100 and 50, five pages of 10 lead back to 50 and 0, and three
// steps left give 47 and -3.
TEST_F(AdjDialogTest, SliderSetsTheBrightness) {
  const struct {
    Qt::Key key;
    int presses;
    int brightness;
  } cases[] = {
      {Qt::Key_Home, 1, -50},
      {Qt::Key_End, 1, 50},
      {Qt::Key_PageDown, 5, 0},
      {Qt::Key_Left, 3, -3},
  };
  for (const auto &c : cases) {
    for (int i = 0; i < c.presses; ++i)
      drive.Key(idBrightnessSlider, c.key);
    EXPECT_EQ(alignSettings.brightness, c.brightness);
    EXPECT_EQ(Text(idBrightnessText), "darker                " +
                                          std::to_string(c.brightness) +
                                          "              lighter");
  }
}

TEST_F(AdjDialogTest, MoveButtonsShiftByTheStep) {
  for (int i = 0; i < 3; ++i)
    drive.Click(idMoveUp);
  EXPECT_EQ(alignSettings.dy, -3);
  EXPECT_EQ(Offset(), " dX= 0 dY= 3");
  drive.Click(idMoveLeft);
  EXPECT_EQ(Offset(), " dX= -1 dY= 3");

  // Two presses take the step from 1 to 3, so right turns dx from -1 into 2 and down turns dy from
  // -3 into 0.
  drive.Arrow(idStepSpinner, true);
  drive.Arrow(idStepSpinner, true);
  EXPECT_EQ(alignSettings.step, 3);
  drive.Click(idMoveRight);
  drive.Click(idMoveDown);
  EXPECT_EQ(Offset(), " dX= 2 dY= 0");
  EXPECT_EQ(alignSettings.dy, 0);

  drive.Click(idMoveDown);
  drive.Click(idCenter);
  EXPECT_EQ(alignSettings.dx, 0);
  EXPECT_EQ(alignSettings.dy, 0);
  EXPECT_EQ(Offset(), " dX= 0 dY= 0");
}

TEST_F(AdjDialogTest, StepZeroLeavesTheShift) {
  drive.Click(idMoveRight);
  // Three presses from 1 also show that the step stops at 0 and does not go negative.
  for (int i = 0; i < 3; ++i)
    drive.Arrow(idStepSpinner, false);
  EXPECT_EQ(alignSettings.step, 0);
  EXPECT_EQ(drive.Get<QSpinBox>(idStepSpinner)->value(), 0);
  for (ItemVal move : {idMoveUp, idMoveLeft, idMoveRight, idMoveDown})
    drive.Click(move);
  EXPECT_EQ(alignSettings.dx, 1);
  EXPECT_EQ(alignSettings.dy, 0);
  EXPECT_EQ(Offset(), " dX= 1 dY= 0");
}

// One step from INT_MIN + 1 reaches INT_MIN. Shown with its sign turned, dy is then 2147483648,
// one more than an int holds, so the text needs a wider type.
TEST_F(AdjDialogTest, ShiftsAtTheEndsOfTheRangeShowInFull) {
  alignSettings.dx = INT_MIN + 1;
  alignSettings.dy = INT_MIN + 1;
  drive.Click(idMoveLeft);
  drive.Click(idMoveUp);
  EXPECT_EQ(Offset(), " dX= -2147483648 dY= 2147483648");
  drive.Click(idMoveLeft);
  EXPECT_EQ(alignSettings.dx, INT_MIN) << "held, not wrapped";
  alignSettings.dx = INT_MAX;
  drive.Click(idMoveRight);
  EXPECT_EQ(alignSettings.dx, INT_MAX);
  EXPECT_EQ(Offset(), " dX= 2147483647 dY= 2147483648");
}

// With both points still at <0,0> their difference is zero, and it replaces the old shift of 5 and
// 6 instead of adding to it.
TEST_F(AdjDialogTest, AdjustBeforeAnyClickCentres) {
  alignSettings.dx = 5;
  alignSettings.dy = 6;
  drive.Click(idAdjustByPoints);
  EXPECT_EQ(alignSettings.dx, 0);
  EXPECT_EQ(alignSettings.dy, 0);
  EXPECT_EQ(Offset(), " dX= 0 dY= 0");
}

TEST_F(AdjDialogTest, AdjustAlignsThePointsClickedInThePane) {
  LoadPair(TgaFixture{40, 30}, TgaFixture{40, 30});
  Press(idShowLeft);
  ClickPane(100, 50);
  Press(idShowRight);
  ClickPane(112, 47);

  // The shift is the right point less the left one: 112 - 100 = 12 and 47 - 50 = -3, the latter
  // shown as dY= 3.
  drive.Click(idAdjustByPoints);
  EXPECT_EQ(alignSettings.dx, 12);
  EXPECT_EQ(alignSettings.dy, -3);
  EXPECT_EQ(Offset(), " dX= 12 dY= 3");
  EXPECT_EQ(Text(idLeftPointText), "  Left point=<0,0>")
      << "only update refreshes the points";
  drive.Click(idUpdatePoints);
  EXPECT_EQ(Text(idLeftPointText), "  Left point=<100,50>");
  EXPECT_EQ(Text(idRightPointText), "  Right point=<112,47>");
}

TEST_F(AdjDialogTest, ColouredSurvivesHidingAndShowing) {
  drive.Click(idColored);
  EXPECT_EQ(alignSettings.colored, 1);
  drive.Key(idBrightnessSlider, Qt::Key_End);
  // Set behind the dialog's back, so the 7 shown after reopening must have been read from
  // alignSettings.
  alignSettings.dx = 7;
  Hide();
  Open();
  EXPECT_TRUE(Colored());
  EXPECT_EQ(Offset(), " dX= 7 dY= 0");
  EXPECT_EQ(drive.Get<QSlider>(idBrightnessSlider)->value(), 100);
  EXPECT_EQ(Text(idBrightnessText),
            "darker                00              lighter");
  drive.Click(idColored);
  EXPECT_EQ(alignSettings.colored, 0);
}

// The same QDialog pointer and the kept offset show that the second press builds no new dialog.
TEST_F(AdjDialogTest, SecondPressWhileShownKeepsTheDialog) {
  drive.Click(idMoveLeft);
  QDialog *shown = Dialog().DialogWindow();
  Press(idAdjust);
  EXPECT_EQ(Dialog().DialogWindow(), shown);
  EXPECT_EQ(Offset(), " dX= -1 dY= 0");
}

TEST_F(AdjDialogTest, NoControlRebuildsThePicture) {
  TgaFixture left{30, 20};
  TgaFixture right{30, 20};
  // Blue grows by 5 a column and green by 5 a row. At 30 by 20 they reach 241 and 159, so neither
  // carries into the next channel.
  right.color = [](int x, int y) {
    return static_cast<std::uint32_t>(0x204060 + x * 5 + y * 0x500);
  };
  LoadPair(left, right);
  Press(idMake3D);
  // A deep copy, so that later drawing in the pane cannot change what is compared against.
  const QImage before = Pane()->ScreenImage().copy();

  drive.Click(idColored);
  drive.Key(idBrightnessSlider, Qt::Key_End);
  drive.Arrow(idStepSpinner, true);
  // The last move comes after idCenter, so a shift of -2 at step 2 is left for the next picture.
  for (ItemVal id : {idMoveUp, idMoveLeft, idMoveRight, idMoveDown, idCenter,
                     idMoveLeft, idUpdatePoints})
    drive.Click(id);
  EXPECT_EQ(Pane()->ScreenImage(), before);
  EXPECT_EQ(Status(), "Viewing 3D");

  Press(idMake3D);
  EXPECT_NE(Pane()->ScreenImage(), before) << "the next Zeb 3D uses them";
}

} // namespace
