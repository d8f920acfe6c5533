#ifndef V_VAPP_H
#define V_VAPP_H

#include "v/vdefs.h"

#include <memory>
#include <string>
#include <vector>

class vAppWinInfo;
class vFrame;
class vWindow;

// The application object. Exactly one exists; its construction registers it
// as theApp. The framework's entry point (main, in vmain.cpp) makes the frame
// window, calls AppMain and runs the message loop.
class vApp {
public:
  vApp(const char *appName, int simSDI = 0, int frameWidth = 0,
       int frameHeight = 0);
  virtual ~vApp();
  vApp(const vApp &) = delete;
  vApp &operator=(const vApp &) = delete;

  virtual void AppCommand(vWindow *win, ItemVal id, ItemVal val, CmdType cType);
  virtual int CloseAppWin(vWindow *win);
  virtual void Exit();
  virtual void KeyIn(vWindow *win, vKey key, unsigned int shift);
  virtual vWindow *NewAppWin(vWindow *win, const char *name, int width,
                             int height, vAppWinInfo *winInfo);

  const char *name() const { return appName.c_str(); }
  // The frame window's handle, for the platform's window calls.
  void *winHandle() const;
  vFrame *Frame() const { return frame.get(); }

  // Framework plumbing, also used by tests that drive the program in-process.
  void CreateFrame();
  void DestroyClosedWindows();
  void DestroyFrame();
  // For a process that ends without leaving the message loop (Qt ends it
  // when the display goes away): the frame is left to the system, as the Qt
  // it was made with can no longer take it down.
  void AbandonFrame() { (void)frame.release(); }
  bool QuitRequested() const { return quitRequested; }
  void ClearQuitRequest() { quitRequested = false; }

private:
  struct Registration {
    vWindow *window;
    vAppWinInfo *info;
  };
  void RequestQuit();

  std::string appName;
  int frameWidth;
  int frameHeight;
  std::unique_ptr<vFrame> frame;
  std::vector<vWindow *> windows;
  std::vector<Registration> registrations;
  std::vector<vWindow *> closedWindows;
  bool quitRequested = false;
};

extern vApp *theApp;

// Supplied by the program: called once by the entry point after the frame
// has been made and shown. A non-zero result ends the program at once.
int AppMain(int argc, char **argv);

#endif
