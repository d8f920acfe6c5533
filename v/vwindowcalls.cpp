// The platform's window calls, which need the display; the others are in
// platform/.

#include "platform/platform.h"

#include "v/vhelpviewer.h"

#include <QWidget>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Gives the folder without its last separator, which the caller adds: with a slash as separator,
// /opt/app/prog gives /opt/app. The result is empty when the path cannot be had or holds no
// separator.
std::string ExecutableFolder() {
  char path[PATH_MAX];
  if (GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path) == 0)
    return {};
  const std::string executable = path;
  const std::size_t cut = executable.rfind(kFolderSeparator);
  return cut == std::string::npos ? std::string() : executable.substr(0, cut);
}

// A name without a folder is looked for in the current folder, then beside
// the executable.
std::string FindHelpFile(const char *helpFile) {
  const std::string name = helpFile ? helpFile : "";
  if (name.empty())
    return {};
  std::vector<std::string> candidates{name};
  // A name that already holds a separator is tried only as given.
  if (name.find(kFolderSeparator) == std::string::npos)
    candidates.push_back(ExecutableFolder() + kFolderSeparator + name);
  for (const std::string &candidate : candidates)
    if (access(candidate.c_str(), R_OK) == 0)
      return candidate;
  return {};
}

} // namespace

int ShowWindow(HWND window, int showCommand) {
  // The handle is a widget pointer without its type, and the cast checks nothing, so callers must
  // pass a QWidget or null.
  auto *widget = static_cast<QWidget *>(window);
  if (!widget)
    return 0;
  if (showCommand == SW_SHOWMAXIMIZED)
    widget->showMaximized();
  else
    widget->show();
  return 1;
}

int WinHelpA(HWND, const char *helpFile, unsigned int command,
             unsigned long data) {
  const std::string path = FindHelpFile(helpFile);
  if (path.empty())
    return 0;
  // HELP_CONTEXT with data 12 asks for "topic12"; other commands pass an empty topic.
  const std::string topic =
      command == HELP_CONTEXT ? "topic" + std::to_string(data) : std::string();
  return vHelpViewer::Show(path, topic) ? 1 : 0;
}
