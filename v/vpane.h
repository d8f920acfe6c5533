#ifndef V_VPANE_H
#define V_VPANE_H

#include "v/vdefs.h"

#include <QPointer>
#include <QWidget>

class vWindow;

// A part of a window: a menu bar, a command bar, a status bar or a canvas.
// The window it is added to lays it out; the pane owns its widget until then.
class vPane {
public:
  enum PaneKind { MenuBar, CommandBar, StatusBar, Canvas };

  explicit vPane(PaneKind kind) : kind(kind) {}
  virtual ~vPane();
  vPane(const vPane &) = delete;
  vPane &operator=(const vPane &) = delete;

  PaneKind Kind() const { return kind; }
  QWidget *Widget() const { return widget; }
  vWindow *Owner() const { return owner; }

  // Called by the window when the pane is added.
  virtual void Attach(vWindow *window) { owner = window; }
  // Sets the text of the item with this id; false when the pane has none.
  virtual bool SetItemString(ItemVal, const char *) { return false; }

protected:
  void SetWidget(QWidget *w) { widget = w; }

private:
  PaneKind kind;
  QPointer<QWidget> widget;
  vWindow *owner = nullptr;
};

#endif
