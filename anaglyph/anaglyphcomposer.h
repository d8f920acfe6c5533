#ifndef ANAGLYPH_ANAGLYPHCOMPOSER_H
#define ANAGLYPH_ANAGLYPHCOMPOSER_H

#include "image/bandwork.h"
#include "v/vmemorydc.h"

#include <functional>

// The red/cyan anaglyph of two pictures, built without a display so that the
// window and the batch tool compose through the same code.
struct AnaglyphComposer {
  using RowFunction = void (*)(const vPixel *left, const vPixel *right,
                               int width, int dx, int brightness, vPixel *out);

  // ComposeColoredRow when `colored` is exactly 1, else ComposeMonochromeRow.
  static RowFunction RowFor(int colored);

  RowFunction composeRow;
  int dx = 0;
  int dy = 0;
  int brightness = 0;

  // Fills `out` from the top down from two pictures of its size; red at
  // (x, y) comes from `left` at (x - dx, y - dy). `afterRow`, when given, is
  // called with each row once it is built. Rows without a pixel store are
  // skipped.
  void Compose(
      const vMemoryDC &left, const vMemoryDC &right, vMemoryDC &out,
      const std::function<void(const vPixel *row)> &afterRow = nullptr) const;

  // The same picture, built in bands of rows on the threads `work` gives.
  // `built(rows)`, when given, is called on the calling thread each time more
  // rows are done, with the count of rows from the top that are all built.
  void ComposeInBands(const vMemoryDC &left, const vMemoryDC &right,
                      vMemoryDC &out, const BandWork &work,
                      const std::function<void(int rows)> &built) const;

private:
  // False when row y has no store to be built in or read from.
  bool ComposeRow(const vMemoryDC &left, const vMemoryDC &right, vMemoryDC &out,
                  int y) const;
};

#endif
