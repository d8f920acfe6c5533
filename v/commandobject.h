#ifndef V_COMMANDOBJECT_H
#define V_COMMANDOBJECT_H

#include "v/vdefs.h"

// One control of a command bar or dialog table; the table ends with a
// C_EndOfList entry.
struct CommandObject {
  CmdType cmdType;
  ItemVal cmdId;
  ItemVal retVal;
  const char *title;
  void *itemList;
  CmdAttribute attrs;
  int Sensitive;
  ItemVal cFrame;
  ItemVal cRightOf;
  ItemVal cBelow;
  int size;
  const char *tip;
};

constexpr ItemVal noFrame = 0;
constexpr void *noList = nullptr;

// One field of a status bar table; the table ends with an entry whose label
// is null. A width of 0 sizes the field from its initial text.
struct vStatus {
  const char *label;
  ItemVal statId;
  CmdAttribute attrs;
  int sensitive;
  int width;
};

#endif
