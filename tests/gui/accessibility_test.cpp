/*
 * Checks what Qt's accessibility layer tells a screen reader about the main window, the
 * Adjustments dialog and the modal boxes. Small helpers turn an accessible interface into plain
 * text, its role, name and description, and the tests compare whole lists of such texts, so an
 * extra, missing or reordered control fails as surely as a wrong word. The modal tests queue their
 * steps on a driver before sending the command that opens the boxes, gather the texts while each
 * box is open and compare them once the command has returned.
 */
#include "tests/gui/modaldriver.h"
#include "tests/gui/realmodalstest.h"
#include "tests/gui/windowfixture.h"

#include "anaglyph/adjdialog.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QtTest/QTest>

namespace {

// Qt keeps ownership of the interface in its own cache, so callers must not delete it. It is null
// for an object that has no accessible interface, which is why several tests assert on it first.
QAccessibleInterface *Accessible(QObject *object) {
  return QAccessible::queryAccessibleInterface(object);
}

// Names come in child index order, untrimmed, so callers compare both the order and the padding
// spaces.
QStringList ChildNames(QAccessibleInterface *panel) {
  QStringList names;
  for (int i = 0; i < panel->childCount(); ++i)
    names << panel->child(i)->text(QAccessible::Name);
  return names;
}

// Covers the roles the expected lists spell out. Any other role comes back as its number, for
// example "role 18" for a dialog, so that a failed comparison shows which role turned up.
std::string RoleName(QAccessible::Role role) {
  switch (role) {
  case QAccessible::PushButton:
    return "button";
  case QAccessible::CheckBox:
    return "check box";
  case QAccessible::Slider:
    return "slider";
  case QAccessible::SpinBox:
    return "spin box";
  case QAccessible::StaticText:
    return "label";
  case QAccessible::ScrollBar:
    return "scroll bar";
  case QAccessible::Graphic:
    return "picture";
  default:
    return "role " + std::to_string(role);
  }
}

// What a screen reader says for a control: its role, its name and, after a
// colon, its description.
std::string Said(QAccessibleInterface *control) {
  // The name stands between quotes with its spaces kept, so the trailing one in 'Colored 3d ' is
  // part of what is compared.
  std::string said = RoleName(control->role()) + " '" +
                     control->text(QAccessible::Name).toStdString() + "'";
  const QString description = control->text(QAccessible::Description);
  // Without a description the colon is left out too, so an expected entry such as "label '
  // Delta'" also states that the control has none.
  if (!description.isEmpty())
    said += ": " + description.toStdString();
  return said;
}

// One entry for each child in index order; comparing the whole list also catches a child that
// should not be exposed.
std::vector<std::string> SaidForChildren(QAccessibleInterface *panel) {
  std::vector<std::string> said;
  for (int i = 0; i < panel->childCount(); ++i)
    said.push_back(Said(panel->child(i)));
  return said;
}

// The labels a screen reader reads for a control beside its own name.
std::vector<std::string> LabelledBy(QWidget *control) {
  // Each relation pairs an interface with the kind of relation; here the interface is the label,
  // so its name is the text read out, such as "File name:" for the file name field.
  std::vector<std::string> labels;
  for (const auto &relation :
       Accessible(control)->relations(QAccessible::Label))
    labels.push_back(relation.first->text(QAccessible::Name).toStdString());
  return labels;
}

// Comparing the whole list means that the text just set is the bar's one child, with nothing else
// exposed beside it.
TEST_F(WindowTest, StatusBarIsAnnouncedAsTheStatus) {
  QAccessibleInterface *status = Accessible(window->StatusPane()->Widget());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->role(), QAccessible::StatusBar);
  window->SetString(idStatus, "Viewing Right Eye");
  EXPECT_EQ(ChildNames(status), QStringList({"Viewing Right Eye"}));
}

// Goes from the bar down to its children by name, then from single buttons back up to the bar,
// since a screen reader moves both ways.
TEST_F(WindowTest, CommandBarExposesItsButtonsWithoutSpacers) {
  QAccessibleInterface *bar = Accessible(window->CommandPane()->Widget());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_EQ(ChildNames(bar),
            QStringList({"Left Eye", "Left", "Right Eye", "Right", "Zeb 3D",
                         "Main", "3D Adjust"}));
  for (const ItemVal id : {idShowLeft, idShowRight, idShow3D}) {
    QAccessibleInterface *child = Accessible(window->CommandPane()->Item(id));
    // QAccessible::Button is another name for PushButton, the role that RoleName calls "button".
    EXPECT_EQ(child->role(), QAccessible::Button) << id;
    EXPECT_EQ(child->parent()->object(), window->CommandPane()->Widget());
    // indexOfChild gives -1 for an interface that the bar does not count among its children.
    EXPECT_GE(bar->indexOfChild(child), 0) << id;
  }
}

// The list of children must match what is visible: the names are counted first, then each child is
// checked for its role, its text and its visibility.
TEST_F(WindowTest, AdjustmentsExposeNoHiddenItemsSpacersOrFrameLines) {
  Press(idAdjust);
  QAccessibleInterface *dialog =
      Accessible(window->Adjustments()->DialogWindow());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  const QStringList names = ChildNames(dialog);
  // A count of 2 would mean that the hidden item of the same name is exposed beside the visible
  // one.
  EXPECT_EQ(names.count("U"), 1) << "the hidden U is not exposed";
  EXPECT_EQ(names.count("D"), 1) << "the hidden D is not exposed";
  for (int i = 0; i < dialog->childCount(); ++i) {
    QAccessibleInterface *child = dialog->child(i);
    const QString name = child->text(QAccessible::Name);
    EXPECT_NE(child->role(), QAccessible::Border) << name.toStdString();
    // Only a label made of nothing but spaces counts as a spacer. One like "         Position by
    // point" is padded too, but still has text after trimming, so it passes.
    EXPECT_FALSE(child->role() == QAccessible::StaticText &&
                 name.trimmed().isEmpty())
        << "a spacer of " << name.size() << " spaces";
    // The cast relies on every child of the dialog standing for a widget.
    EXPECT_TRUE(static_cast<QWidget *>(child->object())->isVisible())
        << name.toStdString();
  }
  // The loop above would also pass if too many children were left out, so two real controls, one
  // near each end of the dialog, must still be there.
  EXPECT_TRUE(names.contains("Colored 3d "));
  EXPECT_TRUE(names.contains(" Hide "));
}

// Every control the frame, the command bar and the Adjustments dialog show
// has a name, and one whose text alone does not say what it does has a
// description; a tooltip's text is its description unless that says too
// little without the tooltip's place on the screen.
TEST_F(WindowTest, EveryControlSaysWhatItDoes) {
  const std::vector<std::string> commandBar = {
      "button 'Left Eye': Load the Left Eye View",
      "button 'Left': Show Left Eye picture",
      "button 'Right Eye': Load the Right Eye View",
      "button 'Right': Show Right Eye picture",
      "button 'Zeb 3D': Make the 3D image",
      "button 'Main': Show 3d picture",
      "button '3D Adjust': Opens the Adjustments dialog: colour, brightness "
      "and the left picture's position for the next Zeb 3D",
  };
  EXPECT_EQ(SaidForChildren(Accessible(window->CommandPane()->Widget())),
            commandBar);

  // These three are asked for one by one, not as children of a common parent, so the check says
  // nothing about what else the pane exposes.
  const std::vector<std::string> picture = {
      "picture 'Picture': The picture on view. Click a feature in the left "
      "picture, then the same feature in the right one, to line the two up "
      "with Adjust in the Adjustments dialog",
      "scroll bar 'Horizontal': Scrolls the picture left and right",
      "scroll bar 'Vertical': Scrolls the picture up and down",
  };
  EXPECT_EQ(std::vector<std::string>({Said(Accessible(Pane()->DrawingArea())),
                                      Said(Accessible(Pane()->HorizontalBar())),
                                      Said(Accessible(Pane()->VerticalBar()))}),
            picture);

  // The dialog must be opened before its children are read. The label texts in the list are those
  // of a first showing, with both points and the shift at zero.
  Press(idAdjust);
  const std::vector<std::string> adjustments = {
      "check box 'Colored 3d ': Checked, the next Zeb 3D makes a coloured "
      "anaglyph, in which each eye keeps its own colours; clear, a "
      "monochrome one",
      "label '                 Brightness'",
      "slider 'Brightness': Makes the next anaglyph darker or lighter: 0 "
      "takes 50 from every channel, 100 adds 50, 50 in the middle changes "
      "nothing",
      "label 'darker                00              lighter'",
      "label '         Position by point'",
      "label '  Left point=<0,0>'",
      "label '  Right point=<0,0>'",
      "button 'update': Shows the points last clicked in the left and the "
      "right picture",
      "button 'Adjust': Shifts the left picture so that its point meets the "
      "right picture's point; make sure both points were clicked first",
      "label '    Position Left Picture'",
      "button 'U': Moves the left picture up by Delta pixels",
      "button 'L': Moves the left picture left by Delta pixels",
      "button 'X': Puts the left picture back on the right one",
      "button 'R': Moves the left picture right by Delta pixels",
      "button 'D': Moves the left picture down by Delta pixels",
      "label ' dX= 0 dY= 0': How far the left picture is shifted, in pixels: "
      "dX to the right, dY upwards",
      "label '  Delta'",
      "spin box 'Delta': How many pixels U, D, L and R move the left picture "
      "at each press",
      "button ' Hide ': Closes the Adjustments dialog; its settings stay "
      "until the program ends",
  };
  EXPECT_EQ(SaidForChildren(Accessible(window->Adjustments()->DialogWindow())),
            adjustments);
}

// A text set later is named by what it shows now and keeps its description.
TEST_F(WindowTest, AdjustmentTextsKeepTheirDescriptionsWhenTheyChange) {
  // The command is sent straight to the dialog, without a mouse click. The step starts at 1, so
  // one move to the left gives dX= -1; the name has to follow the label's new text while the
  // description stays as it was.
  Press(idAdjust);
  AdjDialog *dialog = window->Adjustments();
  dialog->DialogCommand(idMoveLeft, 0, C_Button);
  EXPECT_EQ(Said(Accessible(dialog->Item(idOffsetText))),
            "label ' dX= -1 dY= 0': How far the left picture is shifted, in "
            "pixels: dX to the right, dY upwards");
}

// The notices, the question before a new file is made and the file
// dialog's boxes, shown for real.
class ModalAccessibilityTest : public RealModalsTest {
protected:
  // Keeps the order in which the box lists its buttons, so the question's answers are expected as
  // Yes, then No.
  static std::vector<std::string> SaidForButtons(QMessageBox *box) {
    std::vector<std::string> said;
    for (QAbstractButton *button : box->buttons())
      said.push_back(Said(Accessible(button)));
    return said;
  }

  // Steps are queued in the order in which the modals appear, each with a way to recognise its
  // modal and an action that must close it or lead on to the next.
  ModalDriver driver;
};

TEST_F(ModalAccessibilityTest, NoticesAndQuestionsSayWhatTheirButtonsDo) {
  std::vector<std::string> notice;
  driver.Then(
      "the About notice",
      [](QWidget *m) { return qobject_cast<QMessageBox *>(m); },
      [&](QWidget *m) {
        // Read while the notice is still open, and kept as plain strings that do not depend on the
        // box; Return then presses its default button.
        notice = SaidForButtons(static_cast<QMessageBox *>(m));
        QTest::keyClick(m, Qt::Key_Return);
      });
  window->WindowCommand(idAbout, 0, C_Menu);
  EXPECT_EQ(notice,
            std::vector<std::string>({"button 'OK': Closes the notice"}));

  std::vector<std::string> question;
  std::vector<std::string> lookIn, fileType, fileName;
  driver.Then(
      "Save TGA File",
      [](QWidget *m) { return qobject_cast<QFileDialog *>(m); },
      [&](QWidget *m) {
        // These object names belong to the file dialog that Qt draws itself, so the lookups depend
        // on that dialog being shown and not the platform's own.
        lookIn = LabelledBy(m->findChild<QWidget *>("lookInCombo"));
        fileType = LabelledBy(m->findChild<QWidget *>("fileTypeCombo"));
        auto *field = m->findChild<QLineEdit *>("fileNameEdit");
        fileName = LabelledBy(field);
        // The question comes up for a file that does not exist yet, so the name must be new to the
        // folder.
        field->setText("new.tga");
        QTest::keyClick(field, Qt::Key_Return);
      });
  driver.Then(
      "the question before a new file",
      [](QWidget *m) { return qobject_cast<QMessageBox *>(m); },
      [&](QWidget *m) {
        auto *box = static_cast<QMessageBox *>(m);
        question = SaidForButtons(box);
        // No leads back to the file dialog, which is why another step for it follows.
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
      });
  // Rejecting the dialog ends the save without a file being made and lets the command below
  // return.
  driver.Then(
      "Save TGA File again",
      [](QWidget *m) { return qobject_cast<QFileDialog *>(m); },
      [](QWidget *m) { static_cast<QFileDialog *>(m)->reject(); });
  // All four modals' worth of steps above must be queued by now, since the results are read as
  // soon as this call returns.
  window->WindowCommand(idSave3D, 0, C_Menu);
  EXPECT_EQ(question, std::vector<std::string>(
                          {"button 'Yes': Creates the file",
                           "button 'No': Goes back to choose another name"}));
  EXPECT_EQ(lookIn, std::vector<std::string>({"Look in:"}));
  EXPECT_EQ(fileType, std::vector<std::string>({"Files of type:"}));
  EXPECT_EQ(fileName, std::vector<std::string>({"File name:"}));
}

} // namespace
