#ifndef BATCH_WIGGLEFRAMES_H
#define BATCH_WIGGLEFRAMES_H

#include "batch/croprect.h"
#include "batch/eyerows.h"
#include "batch/pictureview.h"

#include <cstdint>
#include <optional>
#include <vector>

// The frames of a wiggle: the two eyes lined up on the stereo window by the
// shift the anaglyph of the same pair takes (the left picture moved dx
// right and dy down), both cut to the part they share within `crop` (in the
// right picture's pixels), so that what stands at the window stays still.
// Of `count` distinct frames, frame 0 is the left eye's part and frame
// count - 1 the right eye's; in-between frame k is cut k / (count - 1) of
// the way from where the left eye is cut to where the right eye is (each
// offset rounded to the nearest pixel, halves away from zero) from the eye
// nearer to it: the left for k <= (count - 1) / 2, the right after. The
// animation plays the distinct frames forth and back: 0, 1, ..., count - 1,
// count - 2, ..., 1, and over again.
class WiggleFrames {
public:
  WiggleFrames(const EyeRows &left, const EyeRows &right, int dx, int dy,
               const std::optional<CropRect> &crop, int brightness, int count);

  int Width() const { return width; }
  int Height() const { return height; }
  bool Overlaps() const { return width > 0 && height > 0; }
  int Distinct() const { return count; }
  // The animation's frames in order, as distinct frames' numbers.
  std::vector<int> Sequence() const;

  // Distinct frame k in `into` (Width() x Height(), 3 or 4 bytes a pixel),
  // made on `threads` threads (0: one per core).
  void Make(int k, const MutablePictureView &into, int threads) const;

private:
  const EyeRows &EyeOf(int k) const;
  int ColumnOf(int k) const;
  int RowOf(int k) const;

  const EyeRows &left;
  const EyeRows &right;
  int brightness;
  int count;
  int width = 0;
  int height = 0;
  // Where the left and the right eye are cut, each in its own picture.
  int leftColumn = 0;
  int leftRow = 0;
  int rightColumn = 0;
  int rightRow = 0;
};

#endif
