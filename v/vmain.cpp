// The framework's entry point: builds the Qt application and the frame,
// calls the program's AppMain and runs the message loop until a quit
// request.

#include "v/vapp.h"

#include "platform/temporaryfiles.h"

#include <QApplication>
#include <csignal>

int main(int argc, char **argv) {
  if (!theApp)
    return 1;
  RemoveTemporaryFilesOnSignals({SIGTERM});
  QApplication qtApp(argc, argv);
  theApp->CreateFrame();
  const int started = AppMain(argc, argv);
  if (started != 0)
    return started;
  const int result = QApplication::exec();
  theApp->DestroyClosedWindows();
  theApp->DestroyFrame();
  return result;
}
