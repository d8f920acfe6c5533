/*
 * Checks how a vDialog reports what the user does to its controls, what it keeps between showings
 * and where its items are placed. RecordingDialog fills itself from testCommands and stores each
 * DialogCommand call before passing it on to vDialog. DialogTest shows that dialog before each
 * test, input goes in through DialogDriver, and Take hands back the reports gathered since the
 * last look. The tests therefore read as input followed by the exact reports it must cause. The
 * layout test at the end needs no dialog: it gives PlaceDialogItems a table and natural sizes and
 * compares the boxes.
 */
#include "tests/gui/dialogdriver.h"
#include "v/vapp.h"
#include "v/vdialoglayout.h"
#include "v/vframe.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <gmock/gmock.h>
#include <tuple>
#include <vector>

namespace {

using Used = std::tuple<ItemVal, ItemVal, CmdType>;
using testing::ElementsAre;
using testing::IsEmpty;

// Ids start at 1 because 0 in the two placement columns of the tables means no neighbour, and the
// closing C_EndOfList row carries 0 as well.
enum : ItemVal {
  idBox = 1,
  idSlider,
  idSpinner,
  idButton,
  idText,
  idFrame,
  idHidden,
  idLabel
};

// Sits in the list column of the C_Text row, whose title is empty, and is the text the item must
// show again after a reopening.
char startText[] = "start";

// clang-format off
CommandObject testCommands[] = {
  {C_CheckBox,  idBox,     0,  "Box",   noList,    CA_None,   1, noFrame, 0,        0,        0, nullptr},
  {C_Slider,    idSlider,  50, "",      noList,    CA_None,   1, noFrame, 0,        idBox,    0, nullptr},
  {C_Spinner,   idSpinner, 1,  " ",     noList,    CA_None,   1, noFrame, idSlider, idBox,    8, nullptr},
  {C_Button,    idButton,  0,  "Press", noList,    CA_None,   1, noFrame, 0,        idSlider, 0, "A tip"},
  {C_Text,      idText,    0,  "",      startText, CA_None,   1, noFrame, idButton, idSlider, 0, nullptr},
  {C_EndOfList, 0,         0,  nullptr, noList,    CA_None,   0, noFrame, 0,        0,        0, nullptr},
};
// clang-format on

class RecordingDialog : public vDialog {
public:
  RecordingDialog() : vDialog(nullptr, 0, "Test") {
    AddDialogCmds(testCommands);
  }
  // The report is stored first, then the base class gets the command. Without the base call M_OK
  // would be recorded but would not hide the dialog, which the reopening test relies on.
  void DialogCommand(ItemVal id, ItemVal val, CmdType type) override {
    reports.emplace_back(id, val, type);
    vDialog::DialogCommand(id, val, type);
  }
  // Counts the showings, so that a ShowDialog call on a dialog already displayed can be told from
  // one that opens it.
  void DialogDisplayed() override { ++displayed; }

  std::vector<Used> reports;
  int displayed = 0;
};

class DialogTest : public testing::Test {
protected:
  void SetUp() override {
    dialog.ShowDialog("");
    ASSERT_TRUE(dialog.IsDisplayed());
    // Drops whatever was reported while the dialog opened, so a test sees just the reports its own
    // input causes.
    dialog.reports.clear();
  }
  // The exchange leaves the list empty, so a later expectation in the same test starts afresh.
  std::vector<Used> Take() { return std::exchange(dialog.reports, {}); }

  RecordingDialog dialog;
  // Declared after dialog because members are built in this order: the driver gets the address of
  // a dialog that already exists, and goes before it does.
  DialogDriver drive{&dialog};
};

// The table starts the slider at 50, so the arrow gives 51, a page step of 10 gives 61, and End
// gives 100. Keys pressed at the end of the range change nothing and must stay silent.
TEST_F(DialogTest, SliderReportsEachChangeOnce) {
  drive.Key(idSlider, Qt::Key_Right);
  EXPECT_THAT(Take(), ElementsAre(Used{idSlider, 51, C_Slider}));
  drive.Key(idSlider, Qt::Key_PageUp);
  EXPECT_THAT(Take(), ElementsAre(Used{idSlider, 61, C_Slider}));
  drive.Key(idSlider, Qt::Key_End);
  EXPECT_THAT(Take(), ElementsAre(Used{idSlider, 100, C_Slider}));
  drive.Key(idSlider, Qt::Key_PageUp);
  drive.Key(idSlider, Qt::Key_End);
  EXPECT_THAT(Take(), IsEmpty()) << "nothing changed at the end";
  drive.Key(idSlider, Qt::Key_Home);
  EXPECT_THAT(Take(), ElementsAre(Used{idSlider, 0, C_Slider}));
}

TEST_F(DialogTest, DraggingTheSliderReportsEveryPositionOnTheWay) {
  auto *slider = drive.Get<QSlider>(idSlider);
  // The targets are offsets from the centre of the handle, since a drag has to begin on the handle
  // and its place depends on the style and the width.
  const int x = DialogDriver::HandleRect(slider).center().x();
  drive.Drag(idSlider, {x + 10, x + 20, x + 30});
  const std::vector<Used> reports = Take();
  ASSERT_EQ(reports.size(), 3u);
  // Starts from the table's value of 50. With the strict comparison below, a report that repeats a
  // position or goes back fails the test.
  int previous = 50;
  for (const auto &[id, value, type] : reports) {
    EXPECT_EQ(id, idSlider);
    EXPECT_GT(value, previous);
    previous = value;
  }
  EXPECT_EQ(previous, slider->value());
}

// Unlike the slider, the spinner reports each press. From 1 the first down arrow gives 0, the
// second reports 0 again at the lower limit, and the up arrow gives 1.
TEST_F(DialogTest, SpinnerArrowsReportAlsoWhenTheValueCannotChange) {
  drive.Arrow(idSpinner, false);
  drive.Arrow(idSpinner, false);
  drive.Arrow(idSpinner, true);
  EXPECT_THAT(Take(), ElementsAre(Used{idSpinner, 0, C_Spinner},
                                  Used{idSpinner, 0, C_Spinner},
                                  Used{idSpinner, 1, C_Spinner}));
  // Puts the spinner at its upper limit, where the up arrow must report 32767 again. SetValue
  // itself adds no report, so one entry is expected.
  dialog.SetValue(idSpinner, 32767, Value);
  drive.Arrow(idSpinner, true);
  EXPECT_THAT(Take(), ElementsAre(Used{idSpinner, 32767, C_Spinner}));
}

TEST_F(DialogTest, CheckBoxAndButtonReport) {
  drive.Click(idBox);
  drive.Click(idBox);
  drive.Click(idButton);
  EXPECT_THAT(Take(), ElementsAre(Used{idBox, 1, C_CheckBox},
                                  Used{idBox, 0, C_CheckBox},
                                  Used{idButton, 0, C_Button}));
  EXPECT_EQ(drive.Get<QAbstractButton>(idButton)->toolTip(), "A tip");
}

// Changes made by the program must not come back as user commands, or a handler that sets another
// control would set off further commands. The widgets are read as well, to show that the silent
// calls took effect.
TEST_F(DialogTest, SettingValuesReportsNothing) {
  dialog.SetValue(idBox, 1, Value);
  dialog.SetValue(idSlider, 20, Value);
  dialog.SetValue(idSpinner, 7, Value);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_TRUE(drive.Get<QCheckBox>(idBox)->isChecked());
  EXPECT_EQ(drive.Get<QSlider>(idSlider)->value(), 20);
  EXPECT_EQ(drive.Get<QSpinBox>(idSpinner)->value(), 7);
}

// Before closing, the box is checked, the slider goes from 50 to 0, the spinner from 1 to 2 and
// the text is replaced. The second showing must bring back the unchecked box and "start" but keep
// 0 and 2.
TEST_F(DialogTest, EachShowingStartsFromTheTableButKeepsSliderAndSpinner) {
  drive.Click(idBox);
  drive.Key(idSlider, Qt::Key_Home);
  drive.Arrow(idSpinner, true);
  dialog.SetString(idText, "changed");
  dialog.DialogCommand(M_OK, 0, C_Button);
  EXPECT_FALSE(dialog.IsDisplayed());
  QApplication::processEvents();

  dialog.ShowDialog("");
  ASSERT_TRUE(dialog.IsDisplayed());
  // One showing comes from SetUp and one from this test.
  EXPECT_EQ(dialog.displayed, 2);
  EXPECT_FALSE(drive.Get<QCheckBox>(idBox)->isChecked());
  EXPECT_EQ(drive.Get<QLabel>(idText)->text(), "start");
  EXPECT_EQ(drive.Get<QSlider>(idSlider)->value(), 0);
  EXPECT_EQ(drive.Get<QSpinBox>(idSpinner)->value(), 2);
  EXPECT_EQ(dialog.GetValue(idSpinner), 2);
}

TEST_F(DialogTest, EscapeHidesAndTheWindowGoes) {
  // A QPointer becomes null when its object is destroyed, which a plain pointer could not show.
  QPointer<QDialog> first = dialog.DialogWindow();
  QTest::keyClick(first, Qt::Key_Escape);
  EXPECT_FALSE(dialog.IsDisplayed());
  // Deferred deletes wait for an event loop to deliver them and none runs here, so they are sent
  // by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  dialog.ShowDialog("");
  EXPECT_TRUE(dialog.IsDisplayed());
}

TEST_F(DialogTest, ShowingWhileDisplayedKeepsTheWindow) {
  QDialog *first = dialog.DialogWindow();
  dialog.ShowDialog("");
  EXPECT_EQ(dialog.DialogWindow(), first);
  EXPECT_EQ(dialog.displayed, 1);
}

TEST_F(DialogTest, PositionIsRelativeToTheClientArea) {
  dialog.SetDialogPosition(420, 10);
  // The expected place is worked out from the global corner of the MDI area, so the test holds
  // wherever the frame stands on the screen.
  const QPoint client = theApp->Frame()->MdiArea()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(dialog.DialogWindow()->pos(), client + QPoint(420, 10));
}

// clang-format off
CommandObject layoutCommands[] = {
  {C_Label,     idLabel,  0, "a",     noList, CA_None,     1, noFrame, 0,       0,        0, nullptr},
  {C_Frame,     idFrame,  0, "",      noList, CA_None,     1, noFrame, idLabel, 0,        0, nullptr},
  {C_Button,    idHidden, 0, "h",     noList, CA_Hidden,   1, idFrame, 0,       0,        0, nullptr},
  {C_Button,    idButton, 0, "b",     noList, CA_None,     1, idFrame, idHidden, 0,       0, nullptr},
  {C_Text,      idText,   0, "",      noList, CA_NoBorder, 1, idFrame, 0,       idHidden, 0, nullptr},
  {C_Label,     idBox,    0, "under", noList, CA_None,     1, noFrame, 0,       idFrame,  0, nullptr},
  {C_EndOfList, 0,        0, nullptr, noList, CA_None,     0, noFrame, 0,       0,        0, nullptr},
};
// clang-format on

TEST(DialogLayout, ItemsStandInTheirFrameRightOfAndBelowOthers) {
  // One natural size for each table row, in the same order. The frame's entry is empty because its
  // size has to come from the items inside it.
  const std::vector<vItemBox> natural = {{0, 0, 10, 20}, {0, 0, 0, 0},
                                         {0, 0, 30, 20}, {0, 0, 40, 20},
                                         {0, 0, 50, 15}, {0, 0, 60, 20}};
  // In the boxes below, 6 is the distance from the dialog's edge, 4 the gap between neighbours and
  // 8 the distance from a frame's edge to its items.
  const vDialogSpacing s{6, 4, 8, 0};
  const std::vector<vItemBox> boxes =
      PlaceDialogItems(layoutCommands, natural, s);
  ASSERT_EQ(boxes.size(), natural.size());
  const vItemBox label{6, 6, 10, 20};
  // Starts at 6 + 10 + 4 = 20, right of the label. Its upper row, 30 + 4 + 40 = 74, is wider than
  // the text's 50 and sets the width of 90; the two rows make the height 55.
  const vItemBox frame{20, 6, 8 + 30 + 4 + 40 + 8, 8 + 20 + 4 + 15 + 8};
  const vItemBox hidden{28, 14, 30, 20};
  const vItemBox button{62, 14, 40, 20};
  const vItemBox text{28, 38, 50, 15};
  // Comes to 6 + 55 + 4 = 65, so the frame's height must be settled before an item below it is
  // placed.
  const vItemBox under{6, 6 + frame.height + 4, 60, 20};
  EXPECT_EQ(boxes[0], label);
  EXPECT_EQ(boxes[1], frame);
  EXPECT_EQ(boxes[2], hidden) << "a hidden item still takes its place";
  EXPECT_EQ(boxes[3], button);
  EXPECT_EQ(boxes[4], text);
  EXPECT_EQ(boxes[5], under) << "placed below the frame's final size";
}

} // namespace
