/*
 * Builds an anaglyph row by row, pairing each right row with the left row dy lines away and
 * leaving the pixels to the chosen row function. Compose walks the rows in order on the calling
 * thread, while ComposeInBands shares them out to a pipeline; both go through ComposeRow, so the
 * pictures match.
 */
#include "anaglyph/anaglyphcomposer.h"

#include "anaglyph/anaglyphrow.h"
#include "image/bandpipeline.h"

#include <algorithm>
#include <cstdint>

AnaglyphComposer::RowFunction AnaglyphComposer::RowFor(int colored) {
  return colored == 1 ? ComposeColoredRow : ComposeMonochromeRow;
}

bool AnaglyphComposer::ComposeRow(const vMemoryDC &left, const vMemoryDC &right,
                                  vMemoryDC &out, int y) const {
  vPixel *row = out.Row(y);
  const vPixel *rightRow = right.Row(y);
  if (!row || !rightRow)
    return false;
  const int height = out.Height();
  // Widened so that an extreme dy cannot overflow. With dy at 5, row 3 asks for left row -2, gets
  // null, and its red becomes 0.
  const std::int64_t leftY = y - std::int64_t{dy};
  const vPixel *leftRow = leftY >= 0 && leftY < height
                              ? left.Row(static_cast<int>(leftY))
                              : nullptr;
  composeRow(leftRow, rightRow, out.Width(), dx, brightness, row);
  return true;
}

void AnaglyphComposer::Compose(
    const vMemoryDC &left, const vMemoryDC &right, vMemoryDC &out,
    const std::function<void(const vPixel *row)> &afterRow) const {
  // Without a pixel store nothing drawn would show; the run still ends. The
  // store is tried once, not for every row.
  if (!out.MakeStore())
    return;
  for (int y = 0; y < out.Height(); ++y) {
    if (ComposeRow(left, right, out, y) && afterRow)
      afterRow(out.Row(y));
  }
}

void AnaglyphComposer::ComposeInBands(
    const vMemoryDC &left, const vMemoryDC &right, vMemoryDC &out,
    const BandWork &work, const std::function<void(int rows)> &built) const {
  // Made once before the bands start, so the threads only fill rows of an existing store.
  if (!out.MakeStore())
    return;
  const int height = out.Height();
  const int bandRows = static_cast<int>(std::min<std::int64_t>(
      work.BandRows(sizeof(vPixel) * static_cast<std::uint64_t>(out.Width())),
      height));
  BandPipeline pipeline;
  // Rounded up so that a short last band counts: 100 rows in bands of 32 make 4 bands, the last
  // with 4 rows.
  pipeline.bands = (height + bandRows - 1) / bandRows;
  pipeline.threads = std::min(work.Threads(), pipeline.bands);
  pipeline.make = [&](int band, int) {
    const int end = std::min(height, (band + 1) * bandRows);
    for (int y = band * bandRows; y < end; ++y)
      ComposeRow(left, right, out, y);
  };
  if (built)
    pipeline.deliver = [&](int band) {
      built(std::min(height, (band + 1) * bandRows));
      return true;
    };
  pipeline.Run();
}
