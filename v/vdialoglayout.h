#ifndef V_VDIALOGLAYOUT_H
#define V_VDIALOGLAYOUT_H

#include "v/commandobject.h"

#include <vector>

struct vItemBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool operator==(const vItemBox &) const = default;
};

struct vDialogSpacing {
  int margin = 6;       // between the dialog's edge and its items
  int gap = 4;          // between an item and the one it is right of or below
  int framePadding = 8; // inside a frame with border lines
  int borderlessPadding = 0;
};

// Places the items of a dialog table, in dialog coordinates. An item stands
// at its frame's inner corner, moved right of the item it is right of and
// below the item it is below, at its natural size; a frame is as large as
// the items inside it. natural holds one size per table entry before the
// end of the list (a frame's own entry is ignored).
std::vector<vItemBox> PlaceDialogItems(const CommandObject *commands,
                                       const std::vector<vItemBox> &natural,
                                       const vDialogSpacing &spacing = {});

#endif
