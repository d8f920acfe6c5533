/*
 * Gives each window test a new TandemCmdWindow and short helpers to work it as a user would. SetUp
 * resets the shared settings and the modal answers, points iniPath into a temporary folder and
 * then makes the window; TearDown closes it and restores what the test changed for the process.
 * File dialogs are answered from a queue, so an answer has to be queued before the command that
 * asks for it, as Load and Save do.
 */
#ifndef TESTS_GUI_WINDOWFIXTURE_H
#define TESTS_GUI_WINDOWFIXTURE_H

#include "anaglyph/alignsettings.h"
#include "app/inifile.h"
#include "app/tandemapp.h"
#include "app/tandemcmdwindow.h"
#include "tests/support/tgafixture.h"
#include "v/vcommandpane.h"
#include "v/vmodalanswers.h"
#include "view/tandemcanvaspane.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

// A fresh main window made the way the program makes it, with its settings
// file in a folder of its own and every modal answered from the test.
class WindowTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    savedDirectory = QDir::currentPath();
    vModalAnswers::Reset();
    // These globals outlive a test. They are reset, and iniPath is set, before the window is made,
    // so it cannot start from what an earlier test left.
    alignSettings = AlignSettings{};
    tgaFilterIndex = 0;
    std::snprintf(iniPath, sizeof iniPath, "%s/Tandem.ini",
                  folder.path().toLocal8Bit().constData());
    window = static_cast<TandemCmdWindow *>(
        tandemApp.NewAppWin(nullptr, "Zeb", 400, 400, nullptr));
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    // A test may have closed the window itself, so it is closed here just when that has not
    // happened; destroying the closed windows comes after.
    if (!window->IsClosed())
      tandemApp.CloseAppWin(window);
    tandemApp.DestroyClosedWindows();
    tandemApp.ClearQuitRequest();
    vModalAnswers::Reset();
    // A test may have moved into the folder. Going back here comes before the folder member is
    // destroyed, which removes the directory.
    QDir::setCurrent(savedDirectory);
  }

  TandemCanvasPane *Pane() const { return window->CanvasPane(); }

  std::string Status() const {
    auto *field = static_cast<QLabel *>(window->StatusPane()->Item(idStatus));
    return field->text().toStdString();
  }

  // The click runs its handlers before it returns. A failed assertion leaves just this helper, and
  // the calling test goes on.
  void Press(ItemVal id) {
    auto *button =
        qobject_cast<QAbstractButton *>(window->CommandPane()->Item(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
  }

  static void Answer(const std::string &path, int filterIndex = -1) {
    vModalAnswers::QueueFileAnswer({true, path, filterIndex});
  }
  static void Cancel() { vModalAnswers::QueueFileAnswer({false, "", -1}); }

  // Copies the texts, so the result stays usable after the notices are reset.
  static std::vector<std::string> NoticeTexts() {
    std::vector<std::string> texts;
    for (const auto &notice : vModalAnswers::Notices())
      texts.push_back(notice.text);
    return texts;
  }

  std::string FolderPath() const {
    return folder.path().toLocal8Bit().toStdString();
  }

  // The fixture written as this name in the test's folder; gives its path.
  std::string Write(const std::string &name, const TgaFixture &fixture) {
    const std::string path = FolderPath() + "/" + name;
    fixture.Write(path);
    return path;
  }
  void Load(ItemVal side, const std::string &path) {
    Answer(path);
    Press(side);
  }
  void Save(const std::string &path) {
    Answer(path);
    window->WindowCommand(idSave3D, 0, C_Menu);
  }

  QTemporaryDir folder;
  QString savedDirectory;
  TandemCmdWindow *window = nullptr;
};

#endif
