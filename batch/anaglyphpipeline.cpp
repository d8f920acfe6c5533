#include "batch/anaglyphpipeline.h"

#include "image/tgacodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// The eyes' overlap of columns x rows, laid out; a half keeps whole pairs
// of columns or rows.
LayoutSize LaidOut(StereoLayout layout, std::int64_t columns,
                   std::int64_t rows) {
  switch (layout) {
  case StereoLayout::kSideBySide:
  case StereoLayout::kCrossEyed:
    return {2 * columns, rows};
  case StereoLayout::kOverUnder:
    return {columns, 2 * rows};
  case StereoLayout::kSideBySideHalf:
    return {columns / 2 * 2, rows};
  case StereoLayout::kOverUnderHalf:
    return {columns, rows / 2 * 2};
  case StereoLayout::kAnaglyph:
  case StereoLayout::kRows:
  case StereoLayout::kColumns:
  case StereoLayout::kWiggle:
    break;
  }
  return {columns, rows};
}

// 48 bytes (16 pixels) is the shortest run whose pattern of even and odd
// pixels lines up with whole vectors.
constexpr std::size_t kPatternBytes = 48;

// mask[j] is all ones where byte j of a run of pixels belongs to an even
// pixel.
struct EvenPixelMask {
  std::uint8_t mask[kPatternBytes] = {};
  constexpr EvenPixelMask() {
    for (std::size_t j = 0; j < kPatternBytes; ++j)
      mask[j] = (j / 3) % 2 == 0 ? 0xFF : 0;
  }
};
constexpr EvenPixelMask kEvenPixels;

std::uint8_t Raise(int value, int raise) {
  return static_cast<std::uint8_t>(std::clamp(value + raise, 0, 255));
}

} // namespace

LayoutSize SizeOfLayout(std::int64_t width, std::int64_t height,
                        std::int64_t dx, std::int64_t dy, StereoLayout layout) {
  if (std::llabs(dx) >= width || std::llabs(dy) >= height)
    return {};
  return LaidOut(layout, width - std::llabs(dx), height - std::llabs(dy));
}

AnaglyphPipeline::Scratch::Scratch(const AnaglyphPipeline &pipeline)
    : firstBytes(3 * static_cast<std::size_t>(pipeline.left.Width())),
      secondBytes(3 * static_cast<std::size_t>(pipeline.right.Width())),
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
  const std::size_t eyeBytes = 3 * static_cast<std::size_t>(columns);
  const int raise = std::clamp(brightness, -255, 255);
  switch (layout) {
  case StereoLayout::kAnaglyph:
    AnaglyphRow(i, scratch, out);
    return;
  case StereoLayout::kSideBySide:
  case StereoLayout::kCrossEyed: {
    const bool leftFirst = layout == StereoLayout::kSideBySide;
    Raised(EyeRow(leftFirst, i, scratch.firstBytes), eyeBytes, out);
    Raised(EyeRow(!leftFirst, i, scratch.secondBytes), eyeBytes,
           out + eyeBytes);
    return;
  }
  case StereoLayout::kOverUnder:
    Raised(EyeRow(i < rows, i < rows ? i : i - rows, scratch.firstBytes),
           eyeBytes, out);
    return;
  case StereoLayout::kSideBySideHalf: {
    // Each pixel of a half is the mean of two of its eye's, side by side.
    const std::size_t halfBytes = 3 * static_cast<std::size_t>(columns / 2);
    for (const bool leftEye : {true, false}) {
      const std::uint8_t *from = EyeRow(
          leftEye, i, leftEye ? scratch.firstBytes : scratch.secondBytes);
      for (std::size_t at = 0; at < halfBytes; at += 3, from += 6, out += 3)
        for (int c = 0; c < 3; ++c)
          out[c] = Raise((from[c] + from[c + 3] + 1) >> 1, raise);
    }
    return;
  }
  case StereoLayout::kOverUnderHalf: {
    // Each row of a half is the mean of two of its eye's, one above the
    // other.
    const int half = rows / 2;
    const bool leftEye = i < half;
    const int top = 2 * (leftEye ? i : i - half);
    const std::uint8_t *upper = EyeRow(leftEye, top, scratch.firstBytes);
    const std::uint8_t *lower = EyeRow(leftEye, top + 1, scratch.secondBytes);
    for (std::size_t at = 0; at < eyeBytes; ++at)
      out[at] = Raise((upper[at] + lower[at] + 1) >> 1, raise);
    return;
  }
  case StereoLayout::kRows:
    Raised(EyeRow(i % 2 == 0, i, scratch.firstBytes), eyeBytes, out);
    return;
  case StereoLayout::kWiggle:
    // A wiggle's frames are made of the eyes by WiggleFrames; as one
    // picture, it is its first frame, the left eye's.
    Raised(EyeRow(true, i, scratch.firstBytes), eyeBytes, out);
    return;
  case StereoLayout::kColumns: {
    const std::uint8_t *even = EyeRow(true, i, scratch.firstBytes);
    const std::uint8_t *odd = EyeRow(false, i, scratch.secondBytes);
    // Byte by byte through a mask of the even pixels' bytes, so that the
    // compiler vectorises it.
    std::size_t at = 0;
    for (; at + kPatternBytes <= eyeBytes; at += kPatternBytes)
      for (std::size_t j = 0; j < kPatternBytes; ++j)
        out[at + j] =
            static_cast<std::uint8_t>((even[at + j] & kEvenPixels.mask[j]) |
                                      (odd[at + j] & ~kEvenPixels.mask[j]));
    for (; at < eyeBytes; ++at)
      out[at] = (at / 3) % 2 == 0 ? even[at] : odd[at];
    Raised(out, eyeBytes, out);
    return;
  }
  }
}

void AnaglyphPipeline::RowsDone(int i) const {
  // Over-under makes all the left eye's rows, then all the right eye's; its
  // half takes two of them for each row it makes.
  int leftRow = i;
  int rightRow = i;
  if (layout == StereoLayout::kOverUnder) {
    leftRow = std::min(i, rows);
    rightRow = std::max(0, i - rows);
  } else if (layout == StereoLayout::kOverUnderHalf) {
    const int half = rows / 2;
    leftRow = 2 * std::min(i, half);
    rightRow = 2 * std::max(0, i - half);
  }
  left.RowsDone(static_cast<int>(firstRow + leftRow - dy));
  right.RowsDone(firstRow + rightRow);
}

const std::uint8_t *
AnaglyphPipeline::EyeRow(bool leftEye, int i,
                         std::vector<std::uint8_t> &scratch) const {
  const int y = firstRow + i;
  if (leftEye)
    return left.Row(static_cast<int>(y - dy), scratch.data()) +
           3 * (firstColumn - dx);
  return right.Row(y, scratch.data()) + 3 * std::int64_t{firstColumn};
}

void AnaglyphPipeline::Raised(const std::uint8_t *from, std::size_t count,
                              std::uint8_t *out) const {
  if (brightness == 0) {
    if (from != out)
      std::memcpy(out, from, count);
    return;
  }
  const int raise = std::clamp(brightness, -255, 255);
  for (std::size_t at = 0; at < count; ++at)
    out[at] = Raise(from[at], raise);
}

// Inside the overlap every pixel has its left sample, so the row is composed
// over just the overlap's columns, with the left row moved by the shift.
void AnaglyphPipeline::AnaglyphRow(int i, Scratch &scratch,
                                   std::uint8_t *out) const {
  const int y = firstRow + i;
  const std::uint8_t *rightRow = right.Row(y, scratch.secondBytes.data());
  const std::uint8_t *leftRow =
      left.Row(static_cast<int>(y - dy), scratch.firstBytes.data());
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
