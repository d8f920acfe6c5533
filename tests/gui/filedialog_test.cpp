/*
 * Drives the main window through Qt's own file dialogs and message boxes, so that filters, typed
 * names and notices are tested as a user meets them. A test first hands its steps to the driver,
 * each with a label, a check that recognises the modal window and an action on it. Only then does
 * it issue the command that opens the dialogs, because that call does not return until they are
 * closed. The actions store what they see in locals of the test, which are compared once the
 * command is over.
 */
#include "tests/gui/modaldriver.h"
#include "tests/gui/realmodalstest.h"
#include "tests/gui/windowfixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

// The main window with its file dialogs and notices shown for real.
class FileDialogTest : public RealModalsTest {
protected:
  // Matching type and caption keeps a step from acting on another dialog; null means that this is
  // not the window waited for.
  static QFileDialog *FileDialog(QWidget *modal, const char *caption) {
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    return dialog && dialog->windowTitle() == caption ? dialog : nullptr;
  }

  // The names the dialog lists in its folder, once it has read the folder.
  static QStringList Listed(QFileDialog *dialog) {
    // These object names belong to the widgets inside Qt's own dialog, so the lookups work only
    // while Qt draws it rather than the platform.
    auto *list = dialog->findChild<QListView *>("listView");
    QStringList names;
    if (!list || !list->model())
      return names;
    // The model is a tree of folders, so rows are counted below the view's root; its top level is
    // not the folder shown.
    const QModelIndex folder = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(folder); ++row)
      names << list->model()->index(row, 0, folder).data().toString();
    // Sorted, so the expected lists do not depend on the order of the view.
    names.sort();
    return names;
  }

  static QComboBox *Filters(QWidget *dialog) {
    return dialog->findChild<QComboBox *>("fileTypeCombo");
  }

  // Types a name over whatever the name field holds and presses Return.
  static void Choose(QWidget *dialog, const QString &name) {
    auto *field = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    // Ctrl+A selects the old text, which the first typed character then replaces.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
  }

  static QMessageBox *Box(QWidget *modal, const QString &textStart) {
    auto *box = qobject_cast<QMessageBox *>(modal);
    return box && box->text().startsWith(textStart) ? box : nullptr;
  }

  static void Click(QMessageBox *box, QMessageBox::StandardButton which) {
    // The box returns null for a standard button it does not have.
    QAbstractButton *button = box->button(which);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  ModalDriver driver;
};

TEST_F(FileDialogTest, FiltersListEverySpellingAndTheChosenOneIsOfferedNext) {
  const TgaFixture picture;
  const std::string upper = Write("x.TGA", picture);
  Write("a.tga", picture);
  WriteBytes(FolderPath() + "/notes.txt", "not a picture");

  QStringList tgaListed, allListed;
  std::string offeredFirst;
  driver.Then(
      "Open TGA File lists the pictures",
      [](QWidget *m) {
        QFileDialog *d = FileDialog(m, "Open TGA File");
        // The count is the sign that the folder has been read: a.tga and x.TGA pass the filter,
        // notes.txt does not.
        return d && Listed(d).size() == 2;
      },
      [&](QWidget *m) {
        tgaListed = Listed(static_cast<QFileDialog *>(m));
        QTest::keyClick(Filters(m), Qt::Key_Down);
      });
  driver.Then(
      "Open TGA File lists every file under *",
      [](QWidget *m) {
        QFileDialog *d = FileDialog(m, "Open TGA File");
        // The dialog is still the same one; a third name shows that the new filter has taken
        // effect.
        return d && Listed(d).size() == 3;
      },
      [&](QWidget *m) {
        allListed = Listed(static_cast<QFileDialog *>(m));
        Choose(m, "x.TGA");
      });
  Press(idLoadLeft);
  EXPECT_EQ(tgaListed, QStringList({"a.tga", "x.TGA"}));
  EXPECT_EQ(allListed, QStringList({"a.tga", "notes.txt", "x.TGA"}));
  EXPECT_EQ(window->leftFileName, upper);
  EXPECT_EQ(tgaFilterIndex, 1);
  EXPECT_EQ(Status(), "Viewing Left Eye");

  // A pair to save, made without the dialogs.
  Pane()->viewMode = kViewRight;
  // The dialog has already filled the left side with this file, so both sides have equal sizes, as
  // Make3D needs.
  ASSERT_EQ(Pane()->LoadTGA(upper.c_str()), 0);
  ASSERT_EQ(Pane()->Make3D(), 0);

  const std::string made = FolderPath() + "/made.tga";
  // Starts as true so that the check below fails if the question never appears.
  bool existedAtQuestion = true;
  driver.Then(
      "Save TGA File",
      [](QWidget *m) { return FileDialog(m, "Save TGA File"); },
      [&](QWidget *m) {
        offeredFirst = Filters(m)->currentText().toStdString();
        Choose(m, "made.tga");
      });
  driver.Then(
      "the question before a new file, answered No",
      [](QWidget *m) { return Box(m, "made.tga does not exist."); },
      [&](QWidget *m) {
        existedAtQuestion = QFile::exists(QString::fromStdString(made));
        Click(static_cast<QMessageBox *>(m), QMessageBox::No);
      });
  driver.Then(
      "Save TGA File again after No",
      [](QWidget *m) { return FileDialog(m, "Save TGA File"); },
      [&](QWidget *m) { Choose(m, "made.tga"); });
  driver.Then(
      "the question again, answered Yes",
      [](QWidget *m) { return Box(m, "made.tga does not exist."); },
      [&](QWidget *m) {
        Click(static_cast<QMessageBox *>(m), QMessageBox::Yes);
      });
  window->WindowCommand(idSave3D, 0, C_Menu);
  EXPECT_EQ(offeredFirst, "*") << "the filter chosen in the open dialog";
  EXPECT_FALSE(existedAtQuestion);
  EXPECT_EQ(window->lastFileName, made);
  // An 18-byte header and three bytes for each of 6 x 5 pixels make 108 bytes.
  EXPECT_EQ(ReadBytes(made).size(), 18u + 3u * 6u * 5u);
}

TEST_F(FileDialogTest, NameLongerThan255CharactersIsRefusedWithANotice) {
  // Each turn adds 61 characters, so a 20-character folder ends at 325. The single names stay at
  // 60, since file systems commonly refuse a name above 255 and mkpath would then fail.
  QString deep = folder.path();
  while (deep.size() < 300)
    deep += "/" + QString(60, 'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString path = deep + "/p.tga";
  TgaFixture().Write(path.toStdString());

  bool noticed = false;
  driver.Then(
      "Open TGA File",
      [](QWidget *m) { return FileDialog(m, "Open TGA File"); },
      [&](QWidget *m) { Choose(m, path); });
  driver.Then(
      "the notice of a name too long",
      [](QWidget *m) {
        QMessageBox *box = Box(m, "The file name is too long");
        return box && box->windowTitle() == "Notice";
      },
      [&](QWidget *m) {
        noticed = true;
        Click(static_cast<QMessageBox *>(m), QMessageBox::Ok);
      });
  Press(idLoadLeft);
  EXPECT_TRUE(noticed);
  // Both names are still empty, so the refused choice was not remembered.
  EXPECT_STREQ(window->leftFileName, "");
  EXPECT_STREQ(window->lastFileName, "");
  EXPECT_EQ(Status(), "Viewing Nothing!!       ");
}

} // namespace
