#ifndef TESTS_GUI_REALMODALSTEST_H
#define TESTS_GUI_REALMODALSTEST_H

#include "tests/gui/windowfixture.h"
#include "v/vmodalanswers.h"

#include <QDir>

// The main window with its notices, questions and file dialogs shown for
// real instead of answered from the test, in the test's folder, where the
// file dialogs open.
class RealModalsTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    vModalAnswers::Disable();
    QDir::setCurrent(folder.path());
  }
  void TearDown() override {
    vModalAnswers::Enable();
    WindowTest::TearDown();
  }
};

#endif
