// The framework's entry point: builds the Qt application and the frame,
// calls the program's AppMain and runs the message loop until a quit
// request.

#include "v/vapp.h"
#include "v/vdisplaychoice.h"

#include "platform/temporaryfiles.h"

#include <QApplication>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The program's name as its messages begin with it, in lower case.
std::string MessagePrefix() {
  std::string name = theApp->name();
  for (char &c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

} // namespace

int main(int argc, char **argv) {
  if (!theApp)
    return 1;
  // Without a display server Qt would abort with advice to reinstall.
  vDisplayChoice displayChoice = vDisplayChoice::FromEnvironment();
  if (const std::string problem = displayChoice.Problem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", MessagePrefix().c_str(), problem.c_str());
    return 1;
  }
  // Qt takes options of its own (-reverse, -style, -platform, ...) from the
  // arguments it is given. The program's arguments have no effect, so Qt is
  // given its name alone.
  char fallbackName[] = "";
  char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
  int qtArgc = 1;
  QApplication qtApp(qtArgc, qtArgv);
  displayChoice.Release();
  // Ended by the system or another program, a save in progress takes its
  // temporary file with it.
  RemoveTemporaryFilesOnSignals({SIGTERM});
  theApp->CreateFrame();
  // Qt ends the process itself, in the middle of the loop, when the display
  // goes away; the static application object must not then take the frame
  // down with it. After a normal end the frame is already gone.
  std::atexit([] {
    if (theApp)
      theApp->AbandonFrame();
  });
  const int started = AppMain(argc, argv);
  if (started != 0)
    return started;
  const int result = QApplication::exec();
  theApp->DestroyClosedWindows();
  theApp->DestroyFrame();
  return result;
}
