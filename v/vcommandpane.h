#ifndef V_VCOMMANDPANE_H
#define V_VCOMMANDPANE_H

#include "v/commandobject.h"
#include "v/vaccessibletext.h"
#include "v/vpane.h"

#include <map>

class QLabel;
class QWidget;

// A command bar built from a CommandObject table, or a status bar built from
// a vStatus table. Buttons report their id to the owning window's
// WindowCommand; texts are changed by id with SetItemString.
class vCommandPane : public vPane {
public:
  explicit vCommandPane(CommandObject *commands);
  explicit vCommandPane(vStatus *status);

  // Names and descriptions for assistive technology beside the table's;
  // given before the pane is added to its window.
  void AddAccessibleTexts(vAccessibleTexts texts) { accessibleTexts = texts; }
  void Attach(vWindow *window) override;
  bool SetItemString(ItemVal id, const char *str) override;
  // The control made for an id, or null.
  QWidget *Item(ItemVal id) const;

private:
  CommandObject *commands = nullptr;
  vAccessibleTexts accessibleTexts;
  std::map<ItemVal, QWidget *> items;
  std::map<ItemVal, QLabel *> texts;
};

#endif
