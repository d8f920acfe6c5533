#ifndef V_VMENU_H
#define V_VMENU_H

#include "v/vdefs.h"

// One entry of a menu table. A menu bar table lists its menus, each with a
// SubMenu table of items; every table ends with an entry whose label is null.
// An item whose id is M_Line is drawn as a separator whatever its label.
struct vMenu {
  const char *label;
  ItemVal menuId;
  vMenu *SubMenu;
  int sensitive;
  int checked;
  const char *keyLabel;
  vKey accel;
  unsigned int kShift;
};

constexpr int isSens = 1;
constexpr int notSens = 0;
constexpr int isChk = 1;
constexpr int notChk = 0;
constexpr const char *noKeyLbl = nullptr;
constexpr vKey noKey = 0;
constexpr vMenu *noSub = nullptr;

#endif
