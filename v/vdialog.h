#ifndef V_VDIALOG_H
#define V_VDIALOG_H

#include "v/commandobject.h"
#include "v/vaccessibletext.h"
#include "v/vdefs.h"
#include "v/vdialoglayout.h"

#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
class QWidget;
class vWindow;

// A modeless dialog built from a CommandObject table. Each showing makes
// its window anew from the table: texts and check boxes start as the table
// has them, sliders and spinners keep the values they had. DialogDisplayed
// is called once the window is up; M_OK closes it and keeps the object.
class vDialog {
public:
  vDialog(vWindow *parent, int modal = 0, const char *title = "");
  virtual ~vDialog();
  vDialog(const vDialog &) = delete;
  vDialog &operator=(const vDialog &) = delete;

  virtual void DialogCommand(ItemVal id, ItemVal val, CmdType cType);
  virtual void DialogDisplayed();

  void AddDialogCmds(CommandObject *commands);
  // Names and descriptions for assistive technology beside the table's.
  void AddAccessibleTexts(vAccessibleTexts texts) { accessibleTexts = texts; }
  void ShowDialog(const char *message);
  void CloseDialog();
  int IsDisplayed() const;
  // Places the dialog relative to the application's client area.
  void SetDialogPosition(int left, int top);
  void SetString(ItemVal id, const char *str);
  void SetValue(ItemVal id, ItemVal val, ItemSetType setType);
  int GetValue(ItemVal id) const;

  QDialog *DialogWindow() const { return window; }
  // The control made for a table entry while the dialog is displayed.
  QWidget *Item(ItemVal id) const;
  const char *Title() const { return title.c_str(); }

private:
  void BuildControls();
  void PlaceControls(const std::vector<QWidget *> &controls,
                     const std::vector<vItemBox> &natural);
  void WidenTexts(std::vector<vItemBox> &boxes) const;
  void Report(ItemVal id, ItemVal val, CmdType cType);
  const CommandObject *Command(ItemVal id) const;

  std::string title;
  CommandObject *commands = nullptr;
  vAccessibleTexts accessibleTexts;
  QPointer<QDialog> window;
  std::map<ItemVal, QPointer<QWidget>> items;
  // Slider and spinner values, which outlive the dialog's window.
  std::map<ItemVal, int> keptValues;
};

#endif
