/*
 * Starts the program and ties the settings file to the window's life. AppMain opens and maximises
 * the window, then loads the settings with that window as the parent for notices; closing a window
 * saves them.
 */
#include "app/tandemapp.h"

#include "app/inifile.h"
#include "app/tandemcmdwindow.h"
#include "platform/platform.h"
#include "v/vappwininfo.h"

TandemApp tandemApp("Lumivex", 0, 0, 0);

TandemApp::~TandemApp() = default;

void TandemApp::AppCommand(vWindow *win, ItemVal id, ItemVal val,
                           CmdType cType) {
  vApp::AppCommand(win, id, val, cType);
}

int TandemApp::CloseAppWin(vWindow *win) {
  // Saved before the base class closes win, which is still needed as the parent for notices.
  IniFile(win, 1);
  return vApp::CloseAppWin(win);
}

void TandemApp::Exit() { vApp::Exit(); }

void TandemApp::KeyIn(vWindow *win, vKey key, unsigned int shift) {
  vApp::KeyIn(win, key, shift);
}

vWindow *TandemApp::NewAppWin(vWindow *win, const char *name, int width,
                              int height, vAppWinInfo *winInfo) {
  const char *windowName = name && *name ? name : "Zeb";
  // A given window must be a TandemCmdWindow, since the cast does not check.
  cmdWindow = static_cast<TandemCmdWindow *>(win);
  if (!cmdWindow)
    cmdWindow = new TandemCmdWindow(windowName, width, height);
  if (!winInfo)
    winInfo = new vAppWinInfo(windowName, 0);
  return vApp::NewAppWin(cmdWindow, windowName, width, height, winInfo);
}

int AppMain(int, char **) {
  vWindow *window = theApp->NewAppWin(nullptr, "Zeb", 400, 400, nullptr);
  ShowWindow(theApp->winHandle(), SW_SHOWMAXIMIZED);
  IniFile(window, 0);
  return 0;
}
