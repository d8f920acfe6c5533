#ifndef APP_TANDEMAPP_H
#define APP_TANDEMAPP_H

#include "v/vapp.h"

class TandemCmdWindow;

// The application object: runs the framework's multi-document frame, makes
// the one main window and writes the settings file whenever a window closes.
class TandemApp : public vApp {
public:
  TandemApp(const char *name, int simSDI, int frameWidth, int frameHeight)
      : vApp(name, simSDI, frameWidth, frameHeight) {}
  ~TandemApp() override;

  void AppCommand(vWindow *win, ItemVal id, ItemVal val,
                  CmdType cType) override;
  int CloseAppWin(vWindow *win) override;
  void Exit() override;
  void KeyIn(vWindow *win, vKey key, unsigned int shift) override;
  vWindow *NewAppWin(vWindow *win, const char *name, int width, int height,
                     vAppWinInfo *winInfo) override;

  TandemCmdWindow *cmdWindow = nullptr;
};

extern TandemApp tandemApp;

#endif
