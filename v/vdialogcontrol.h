#ifndef V_VDIALOGCONTROL_H
#define V_VDIALOGCONTROL_H

#include "v/commandobject.h"

#include <QSize>
#include <functional>

class QWidget;

// A control of a dialog, made from its table entry: the widget and the size
// it takes when nothing is in its way.
struct vDialogControl {
  using Report = std::function<void(ItemVal id, ItemVal value, CmdType kind)>;

  // Makes the widget for a table entry in the dialog's window, with its
  // accessible name, tooltip and sensitivity. A slider or a spinner starts
  // at value; a control that takes input reports its use through report.
  static vDialogControl Make(const CommandObject &command, QWidget *window,
                             int value, const Report &report);

  QWidget *widget = nullptr;
  QSize size;
};

#endif
