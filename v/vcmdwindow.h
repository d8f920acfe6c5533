#ifndef V_VCMDWINDOW_H
#define V_VCMDWINDOW_H

#include "v/vwindow.h"

// A window whose menu items and command-bar buttons arrive as WindowCommand
// calls.
class vCmdWindow : public vWindow {
public:
  vCmdWindow(const char *name, int width, int height)
      : vWindow(name, width, height) {}
};

#endif
