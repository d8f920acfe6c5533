#include "batch/anaglyphpipeline.h"

#include "image/tgacodec.h"

#include <cstdlib>

namespace {

void Unpack(const std::uint8_t *bytes, int count, vPixel *out) {
  for (int x = 0; x < count; ++x, bytes += 3)
    out[x] = vPackPixel(bytes[2], bytes[1], bytes[0]);
}

} // namespace

AnaglyphPipeline::Scratch::Scratch(const AnaglyphPipeline &pipeline)
    : leftBytes(3 * static_cast<std::size_t>(pipeline.left.Width())),
      rightBytes(3 * static_cast<std::size_t>(pipeline.right.Width())),
      left(static_cast<std::size_t>(pipeline.columns)),
      right(static_cast<std::size_t>(pipeline.columns)),
      out(static_cast<std::size_t>(pipeline.columns)) {}

AnaglyphPipeline::AnaglyphPipeline(const EyeRows &left, const EyeRows &right,
                                   const AnaglyphComposer &composer)
    : left(left), right(right), composeRow(composer.composeRow),
      dx(composer.dx), dy(composer.dy), brightness(composer.brightness) {
  const std::int64_t width = right.Width();
  const std::int64_t height = right.Height();
  if (std::llabs(dx) >= width || std::llabs(dy) >= height)
    return;
  columns = static_cast<int>(width - std::llabs(dx));
  rows = static_cast<int>(height - std::llabs(dy));
  firstColumn = static_cast<int>(dx > 0 ? dx : 0);
  firstRow = static_cast<int>(dy > 0 ? dy : 0);
}

// Inside the overlap every pixel has its left sample, so the row is composed
// over just the overlap's columns, with the left row moved by the shift.
void AnaglyphPipeline::Row(int i, Scratch &scratch, std::uint8_t *out) const {
  const int y = firstRow + i;
  const std::uint8_t *rightRow = right.Row(y, scratch.rightBytes.data());
  const std::uint8_t *leftRow =
      left.Row(static_cast<int>(y - dy), scratch.leftBytes.data());
  Unpack(rightRow + 3 * std::int64_t{firstColumn}, columns,
         scratch.right.data());
  Unpack(leftRow + 3 * (firstColumn - dx), columns, scratch.left.data());
  composeRow(scratch.left.data(), scratch.right.data(), columns, 0, brightness,
             scratch.out.data());
  EncodeTgaRow(scratch.out.data(), columns, out);
}
