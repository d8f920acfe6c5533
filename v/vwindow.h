#ifndef V_VWINDOW_H
#define V_VWINDOW_H

#include "v/vdefs.h"

#include <QPointer>
#include <string>
#include <vector>

#include <QMdiSubWindow>
class QVBoxLayout;
#include <QWidget>
class vPane;

// A window inside the application's frame. Its canvas panes fill it; its
// menu bar, command bar and status bar are shown on the frame while it is
// the active window.
class vWindow {
public:
  vWindow(const char *name, int width, int height);
  virtual ~vWindow();
  vWindow(const vWindow &) = delete;
  vWindow &operator=(const vWindow &) = delete;

  virtual void KeyIn(vKey key, unsigned int shift);
  virtual void WindowCommand(ItemVal id, ItemVal val, CmdType cType);
  virtual void AddPane(vPane *pane);
  virtual void SetString(ItemVal id, const char *str);
  virtual void ShowWindow();

  const char *name() const { return windowName.c_str(); }
  // The child window's handle, for the platform's window calls.
  void *winHandle() const;
  QMdiSubWindow *SubWindow() const { return subWindow; }
  QWidget *Content() const { return content; }
  // The frame strips that hold this window's bars.
  QWidget *TopBars() const { return topBars; }
  QWidget *BottomBars() const { return bottomBars; }

  // Called by the application when it closes the window for good.
  void CloseWin();
  bool IsClosed() const { return closed; }

private:
  friend class vWindowEvents;
  void ShowBars(bool active);

  std::string windowName;
  int initialWidth;
  int initialHeight;
  QPointer<QMdiSubWindow> subWindow;
  QPointer<QWidget> content;
  QVBoxLayout *contentLayout = nullptr;
  QPointer<QWidget> topBars;
  QPointer<QWidget> bottomBars;
  std::vector<vPane *> panes;
  bool shown = false;
  bool closed = false;
};

// The widget a modal dialog of this window is made over: the window itself,
// or the frame when there is no window.
QWidget *DialogOwner(vWindow *window);

#endif
