/*
 * Computes the box of every dialog item from the table's references to frames and neighbours. Ids
 * are first resolved to indices; then passes over the table recompute each box from the latest
 * boxes of the items it refers to, until a pass changes nothing.
 */
#include "v/vdialoglayout.h"

#include <algorithm>
#include <unordered_map>

namespace {

using IndexOfId = std::unordered_map<ItemVal, int>;

// Gives -1, meaning no reference, for id 0, an unknown id or an item that names itself.
int Lookup(const IndexOfId &indexOf, ItemVal id, int self) {
  if (id == 0)
    return -1;
  auto it = indexOf.find(id);
  if (it == indexOf.end() || it->second == self)
    return -1;
  return it->second;
}

} // namespace

std::vector<vItemBox> PlaceDialogItems(const CommandObject *commands,
                                       const std::vector<vItemBox> &natural,
                                       const vDialogSpacing &spacing) {
  const int count = static_cast<int>(natural.size());
  IndexOfId indexOf;
  for (int i = 0; i < count; ++i)
    indexOf.emplace(commands[i].cmdId, i);

  std::vector<int> frameOf(count), rightOf(count), below(count);
  for (int i = 0; i < count; ++i) {
    frameOf[i] = Lookup(indexOf, commands[i].cFrame, i);
    if (frameOf[i] >= 0 && commands[frameOf[i]].cmdType != C_Frame)
      frameOf[i] = -1;
    rightOf[i] = Lookup(indexOf, commands[i].cRightOf, i);
    below[i] = Lookup(indexOf, commands[i].cBelow, i);
  }
  auto padding = [&](int frame) {
    return (commands[frame].attrs & CA_NoBorder) ? spacing.borderlessPadding
                                                 : spacing.framePadding;
  };

  // Items may refer to frames that enclose later items, so the placement is
  // repeated until nothing moves; a table without cycles settles within
  // one pass per item.
  std::vector<vItemBox> boxes(count);
  // The limit of count + 1 passes ends the loop even when references form a cycle.
  for (int pass = 0; pass <= count; ++pass) {
    bool moved = false;
    for (int i = 0; i < count; ++i) {
      vItemBox box;
      const int frame = frameOf[i];
      box.x = frame >= 0 ? boxes[frame].x + padding(frame) : spacing.margin;
      box.y = frame >= 0 ? boxes[frame].y + padding(frame) : spacing.margin;
      if (rightOf[i] >= 0)
        box.x = boxes[rightOf[i]].Right() + spacing.gap;
      if (below[i] >= 0)
        box.y = boxes[below[i]].Bottom() + spacing.gap;
      if (commands[i].cmdType == C_Frame) {
        // A frame at x 6 with padding 8, listed before its child, is first 8 wide, as the child is
        // still unplaced. The child then lands at x 14; if it is 40 wide, its right edge is 54 and
        // the next pass makes the frame 54 - 6 + 8 = 56 wide.
        int right = box.x, bottom = box.y;
        for (int child = 0; child < count; ++child) {
          if (frameOf[child] != i)
            continue;
          right = std::max(right, boxes[child].Right());
          bottom = std::max(bottom, boxes[child].Bottom());
        }
        box.width = right - box.x + padding(i);
        box.height = bottom - box.y + padding(i);
      } else {
        box.width = natural[i].width;
        box.height = natural[i].height;
      }
      if (!(box == boxes[i]))
        moved = true;
      boxes[i] = box;
    }
    if (!moved)
      break;
  }
  return boxes;
}
