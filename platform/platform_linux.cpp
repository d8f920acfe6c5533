#include "platform/platform.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return {};
  return std::string(path, static_cast<std::size_t>(length));
}

std::string FolderOf(const std::string &path) {
  const std::size_t cut = path.rfind(kFolderSeparator);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string FindHelpFile(const char *helpFile) {
  const std::string name = helpFile ? helpFile : "";
  if (name.empty())
    return {};
  std::vector<std::string> candidates;
  if (name.find(kFolderSeparator) != std::string::npos) {
    candidates.push_back(name);
  } else {
    candidates.push_back(name);
    candidates.push_back(FolderOf(ExecutablePath()) + kFolderSeparator + name);
  }
  for (const std::string &candidate : candidates)
    if (access(candidate.c_str(), R_OK) == 0)
      return candidate;
  return {};
}

QTextBrowser *HelpViewer() {
  static QPointer<QTextBrowser> viewer;
  if (!viewer) {
    viewer = new QTextBrowser;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setObjectName(QStringLiteral("helpViewer"));
    viewer->resize(640, 520);
  }
  return viewer;
}

} // namespace

HMODULE GetModuleHandleA(const char *) { return nullptr; }

DWORD GetModuleFileNameA(HMODULE, char *fileName, DWORD size) {
  if (!fileName || size == 0)
    return 0;
  const std::string path = ExecutablePath();
  const std::size_t length = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), length);
  fileName[length] = '\0';
  return static_cast<DWORD>(length);
}

int ShowWindow(HWND window, int showCommand) {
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
  QFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  QTextBrowser *viewer = HelpViewer();
  viewer->setHtml(QString::fromUtf8(file.readAll()));
  viewer->setWindowTitle(viewer->documentTitle().isEmpty()
                             ? QString::fromLocal8Bit(helpFile)
                             : viewer->documentTitle());
  viewer->show();
  viewer->raise();
  if (command == HELP_CONTEXT)
    viewer->scrollToAnchor(QStringLiteral("topic%1").arg(data));
  return 1;
}

DWORD GetCurrentDirectoryA(DWORD size, char *buffer) {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path))
    return 0;
  const std::size_t length = std::strlen(path);
  if (!buffer || length + 1 > size)
    return 0;
  std::memcpy(buffer, path, length + 1);
  return static_cast<DWORD>(length);
}

int SetCurrentDirectoryA(const char *path) {
  return path && chdir(path) == 0 ? 1 : 0;
}
