#ifndef V_VDIALOG_H
#define V_VDIALOG_H

#include "v/vdefs.h"

#include <QPointer>
#include <string>

#include <QDialog>
class vWindow;

// A modeless dialog. Each showing makes its window anew; DialogDisplayed is
// called once it is up. Closing it (M_OK) keeps the dialog object.
class vDialog {
public:
  vDialog(vWindow *parent, int modal = 0, const char *title = "");
  virtual ~vDialog();
  vDialog(const vDialog &) = delete;
  vDialog &operator=(const vDialog &) = delete;

  virtual void DialogCommand(ItemVal id, ItemVal val, CmdType cType);
  virtual void DialogDisplayed();

  void ShowDialog(const char *message);
  void CloseDialog();
  int IsDisplayed() const;
  QDialog *DialogWindow() const { return window; }
  const char *Title() const { return title.c_str(); }

private:
  std::string title;
  QPointer<QDialog> window;
};

#endif
