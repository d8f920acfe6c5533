#include "v/vapp.h"
#include "v/vmodalanswers.h"

#include <QApplication>
#include <gtest/gtest.h>

// The windows run on the offscreen platform, with every notice and file
// dialog answered from the tests.
int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  vModalAnswers::Enable();
  theApp->CreateFrame();
  const int result = RUN_ALL_TESTS();
  theApp->DestroyClosedWindows();
  theApp->DestroyFrame();
  return result;
}
