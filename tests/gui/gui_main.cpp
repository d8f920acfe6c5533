#include "v/vapp.h"
#include "v/vmodalanswers.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The offscreen platform says, for every window, which window-manager hints
// it ignores; that is no news to the tests.
QtMessageHandler previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext &context,
                  const QString &message) {
  if (message.startsWith(QStringLiteral("This plugin does not support")))
    return;
  if (previousHandler)
    previousHandler(type, context, message);
}

} // namespace

// The windows run on the offscreen platform, with every notice and file
// dialog answered from the tests.
int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a runtime folder Qt makes one in the temporary directory and
  // leaves it there; this process's own goes when it ends.
  const QTemporaryDir runtime;
  if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  previousHandler = qInstallMessageHandler(QuietHandler);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  vModalAnswers::Enable();
  theApp->CreateFrame();
  const int result = RUN_ALL_TESTS();
  theApp->DestroyClosedWindows();
  theApp->DestroyFrame();
  return result;
}
