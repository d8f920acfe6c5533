/*
 * Tracks the program's windows from registration to deletion and owns its frame. Closing a window
 * takes it off the open list and parks it; a later DestroyClosedWindows call deletes it with its
 * registered info. Closing the last window, or Exit, sets the quit flag and asks Qt to quit.
 */
#include "v/vapp.h"

#include "v/vappicon.h"
#include "v/vappwininfo.h"
#include "v/vframe.h"
#include "v/vicon.h"
#include "v/vwindow.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>

vApp *theApp = nullptr;

vApp::vApp(const char *appName, int, int frameWidth, int frameHeight)
    : appName(appName ? appName : ""), frameWidth(frameWidth),
      frameHeight(frameHeight) {
  theApp = this;
}

vApp::~vApp() {
  // Must precede the loop below: it erases the registrations whose infos it deletes, so none is
  // deleted twice.
  DestroyClosedWindows();
  for (const Registration &r : registrations)
    delete r.info;
  if (theApp == this)
    theApp = nullptr;
}

void vApp::AppCommand(vWindow *, ItemVal id, ItemVal, CmdType) {
  if (id == M_Exit)
    Exit();
}

int vApp::CloseAppWin(vWindow *win) {
  auto it = std::find(windows.begin(), windows.end(), win);
  if (it == windows.end())
    return 1;
  // Erased before CloseWin, so a nested call for the same window finds nothing and returns 1.
  windows.erase(it);
  win->CloseWin();
  closedWindows.push_back(win);
  if (windows.empty())
    RequestQuit();
  return 1;
}

void vApp::Exit() {
  // A copy, because CloseAppWin erases from windows during the loop.
  const std::vector<vWindow *> open = windows;
  for (vWindow *win : open)
    CloseAppWin(win);
  RequestQuit();
}

void vApp::KeyIn(vWindow *, vKey, unsigned int) {}

vWindow *vApp::NewAppWin(vWindow *win, const char *, int, int,
                         vAppWinInfo *winInfo) {
  if (!win)
    return nullptr;
  windows.push_back(win);
  registrations.push_back({win, winInfo});
  win->ShowWindow();
  return win;
}

void *vApp::winHandle() const { return frame.get(); }

void vApp::RequestQuit() {
  quitRequested = true;
  QCoreApplication::quit();
}

void vApp::CreateFrame() {
  // Every window without an icon of its own shows the program's.
  if (const vIcon *icon = vAppIcon::Icon())
    QApplication::setWindowIcon(icon->ToWindowIcon());
  frame = std::make_unique<vFrame>(appName.c_str());
  if (frameWidth > 0 && frameHeight > 0)
    frame->resize(frameWidth, frameHeight);
  frame->show();
}

void vApp::DestroyClosedWindows() {
  std::vector<vWindow *> closed;
  // Swapped out first, so a window closed by a destructor here waits for the next call.
  closed.swap(closedWindows);
  for (vWindow *win : closed) {
    auto reg =
        std::find_if(registrations.begin(), registrations.end(),
                     [win](const Registration &r) { return r.window == win; });
    if (reg != registrations.end()) {
      delete reg->info;
      registrations.erase(reg);
    }
    delete win;
  }
}

void vApp::DestroyFrame() { frame.reset(); }
