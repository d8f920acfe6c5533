#include "anaglyph/anaglyphcomposer.h"

#include "anaglyph/anaglyphrow.h"

#include <cstdint>

AnaglyphComposer::RowFunction AnaglyphComposer::RowFor(int colored) {
  return colored == 1 ? ComposeColoredRow : ComposeMonochromeRow;
}

void AnaglyphComposer::Compose(
    const vMemoryDC &left, const vMemoryDC &right, vMemoryDC &out,
    const std::function<void(const vPixel *row)> &afterRow) const {
  // Without a pixel store nothing drawn would show; the run still ends. The
  // store is tried once, not for every row.
  if (!out.MakeStore())
    return;
  const int width = out.Width();
  const int height = out.Height();
  for (int y = 0; y < height; ++y) {
    vPixel *row = out.Row(y);
    const vPixel *rightRow = right.Row(y);
    if (!row || !rightRow)
      continue;
    const std::int64_t leftY = y - std::int64_t{dy};
    const vPixel *leftRow = leftY >= 0 && leftY < height
                                ? left.Row(static_cast<int>(leftY))
                                : nullptr;
    composeRow(leftRow, rightRow, width, dx, brightness, row);
    if (afterRow)
      afterRow(row);
  }
}
