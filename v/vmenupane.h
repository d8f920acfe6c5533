#ifndef V_VMENUPANE_H
#define V_VMENUPANE_H

#include "v/vmenu.h"
#include "v/vpane.h"

class QMenuBar;

// A menu bar built from a vMenu table. The framework appends its own
// "&Window" menu for the frame's child windows.
class vMenuPane : public vPane {
public:
  explicit vMenuPane(vMenu *menubar);

  void Attach(vWindow *window) override;
  QMenuBar *MenuBar() const;

private:
  vMenu *table;
};

#endif
