#include "batch/anaglyphpipeline.h"

#include "image/tgacodec.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The window's two kinds are made straight from the bytes, the others
// through the window's pixel rows.
BgrRowFunction BgrRowFor(AnaglyphComposer::RowFunction composeRow) {
  if (composeRow == ComposeMonochromeRow)
    return ComposeMonochromeBgrRow;
  if (composeRow == ComposeColoredRow)
    return ComposeColoredBgrRow;
  return nullptr;
}

void Unpack(const std::uint8_t *bytes, int count, vPixel *out) {
  for (int x = 0; x < count; ++x, bytes += 3)
    out[x] = vPackPixel(bytes[2], bytes[1], bytes[0]);
}

// The eyes' overlap of columns x rows, laid out.
LayoutSize LaidOut(StereoLayout layout, std::int64_t columns,
                   std::int64_t rows) {
  const bool beside =
      layout == StereoLayout::kSideBySide || layout == StereoLayout::kCrossEyed;
  const bool above = layout == StereoLayout::kOverUnder;
  return {beside ? 2 * columns : columns, above ? 2 * rows : rows};
}

} // namespace

LayoutSize SizeOfLayout(std::int64_t width, std::int64_t height,
                        std::int64_t dx, std::int64_t dy, StereoLayout layout) {
  if (std::llabs(dx) >= width || std::llabs(dy) >= height)
    return {};
  return LaidOut(layout, width - std::llabs(dx), height - std::llabs(dy));
}

AnaglyphPipeline::Scratch::Scratch(const AnaglyphPipeline &pipeline)
    : leftBytes(3 * static_cast<std::size_t>(pipeline.left.Width())),
      rightBytes(3 * static_cast<std::size_t>(pipeline.right.Width())),
      left(static_cast<std::size_t>(pipeline.columns)),
      right(static_cast<std::size_t>(pipeline.columns)),
      out(static_cast<std::size_t>(pipeline.columns)) {}

AnaglyphPipeline::AnaglyphPipeline(const EyeRows &left, const EyeRows &right,
                                   const AnaglyphComposer &composer,
                                   StereoLayout layout,
                                   const std::optional<CropRect> &crop)
    : left(left), right(right), composeRow(composer.composeRow),
      bgrRow(BgrRowFor(composer.composeRow)), dx(composer.dx), dy(composer.dy),
      brightness(composer.brightness), layout(layout) {
  const LayoutSize overlap = SizeOfLayout(right.Width(), right.Height(), dx, dy,
                                          StereoLayout::kAnaglyph);
  if (overlap.columns == 0)
    return;
  columns = static_cast<int>(overlap.columns);
  rows = static_cast<int>(overlap.rows);
  firstColumn = static_cast<int>(dx > 0 ? dx : 0);
  firstRow = static_cast<int>(dy > 0 ? dy : 0);
  if (!crop)
    return;
  const std::int64_t left0 = std::max<std::int64_t>(firstColumn, crop->x);
  const std::int64_t top0 = std::max<std::int64_t>(firstRow, crop->y);
  const std::int64_t right0 = std::min<std::int64_t>(
      std::int64_t{firstColumn} + columns, std::int64_t{crop->x} + crop->width);
  const std::int64_t bottom0 = std::min<std::int64_t>(
      std::int64_t{firstRow} + rows, std::int64_t{crop->y} + crop->height);
  if (right0 <= left0 || bottom0 <= top0) {
    columns = rows = 0;
    return;
  }
  firstColumn = static_cast<int>(left0);
  firstRow = static_cast<int>(top0);
  columns = static_cast<int>(right0 - left0);
  rows = static_cast<int>(bottom0 - top0);
}

int AnaglyphPipeline::Columns() const {
  return static_cast<int>(LaidOut(layout, columns, rows).columns);
}

int AnaglyphPipeline::Rows() const {
  return static_cast<int>(LaidOut(layout, columns, rows).rows);
}

void AnaglyphPipeline::Row(int i, Scratch &scratch, std::uint8_t *out) const {
  const std::size_t half = 3 * static_cast<std::size_t>(columns);
  switch (layout) {
  case StereoLayout::kAnaglyph:
    AnaglyphRow(i, scratch, out);
    return;
  case StereoLayout::kSideBySide:
  case StereoLayout::kCrossEyed: {
    const bool leftFirst = layout == StereoLayout::kSideBySide;
    EyeRow(leftFirst, i, scratch, out);
    EyeRow(!leftFirst, i, scratch, out + half);
    return;
  }
  case StereoLayout::kOverUnder:
    EyeRow(i < rows, i < rows ? i : i - rows, scratch, out);
    return;
  }
}

void AnaglyphPipeline::RowsDone(int i) const {
  // Over-under makes all the left eye's rows, then all the right eye's.
  const bool over = layout == StereoLayout::kOverUnder;
  const int leftRow = over && i >= rows ? rows : i;
  const int rightRow = over ? std::max(0, i - rows) : i;
  left.RowsDone(static_cast<int>(firstRow + leftRow - dy));
  right.RowsDone(firstRow + rightRow);
}

void AnaglyphPipeline::EyeRow(bool leftEye, int i, Scratch &scratch,
                              std::uint8_t *out) const {
  const int y = firstRow + i;
  const std::uint8_t *row =
      leftEye ? left.Row(static_cast<int>(y - dy), scratch.leftBytes.data()) +
                    3 * (firstColumn - dx)
              : right.Row(y, scratch.rightBytes.data()) +
                    3 * std::int64_t{firstColumn};
  const std::size_t bytes = 3 * static_cast<std::size_t>(columns);
  const int raise = std::clamp(brightness, -255, 255);
  for (std::size_t at = 0; at < bytes; ++at)
    out[at] = static_cast<std::uint8_t>(std::clamp(row[at] + raise, 0, 255));
}

// Inside the overlap every pixel has its left sample, so the row is composed
// over just the overlap's columns, with the left row moved by the shift.
void AnaglyphPipeline::AnaglyphRow(int i, Scratch &scratch,
                                   std::uint8_t *out) const {
  const int y = firstRow + i;
  const std::uint8_t *rightRow = right.Row(y, scratch.rightBytes.data());
  const std::uint8_t *leftRow =
      left.Row(static_cast<int>(y - dy), scratch.leftBytes.data());
  if (bgrRow) {
    bgrRow(leftRow + 3 * (firstColumn - dx),
           rightRow + 3 * std::int64_t{firstColumn}, columns, brightness, out);
    return;
  }
  Unpack(rightRow + 3 * std::int64_t{firstColumn}, columns,
         scratch.right.data());
  Unpack(leftRow + 3 * (firstColumn - dx), columns, scratch.left.data());
  composeRow(scratch.left.data(), scratch.right.data(), columns, 0, brightness,
             scratch.out.data());
  EncodeTgaRow(scratch.out.data(), columns, out);
}
