#ifndef BATCH_ALIGN_LEFTWARP_H
#define BATCH_ALIGN_LEFTWARP_H

#include <cstdint>

// A correction of the left picture: turned clockwise as seen on the screen
// by `rotationDegrees` and scaled by `scale` about its centre, then moved
// down by `shiftDown` pixels (usually the fraction of the vertical offset
// that the composer's whole-pixel dy cannot give) and by the keystone terms
// perXY x y + perYY y^2 of where it came from (x, y from the centre).
struct LeftWarp {
  double rotationDegrees = 0;
  double scale = 1;
  double shiftDown = 0;
  double perXY = 0;
  double perYY = 0;

  bool HasKeystone() const { return perXY != 0 || perYY != 0; }
};

// Where the target pixel (x, y) of a warp of a width x height picture comes
// from in the source, and whether that lies inside the picture (within
// half a pixel of its edge pixels), which is where the warp has data.
struct WarpSource {
  double x = 0;
  double y = 0;
  bool inside = false;
};
WarpSource SourceOf(const LeftWarp &warp, int width, int height, int x, int y);

// The rows [first, last] of a picture.
struct RowRange {
  int first = 0;
  int last = -1;
};

// Where the rows of the picture a warp is made from lie: row y, 3 bytes a
// pixel, at at[y - first].
struct SourceRows {
  const std::uint8_t *const *at = nullptr;
  int first = 0;

  const std::uint8_t *Row(int y) const { return at[y - first]; }
};

// Makes the rows of a width x height picture corrected by a warp, each on
// its own, so that they can be made as they are wanted, from several
// threads at once: what lay at p in the source lies at A (p - c) + c + (0,
// shiftDown + keystone) in the target, A the rotation and scale and c the
// picture's centre. Each target pixel is interpolated bilinearly from the
// four source pixels around where it comes from, with weights in steps of
// 1/1024, so a warp that moves every pixel by whole pixels copies them
// unchanged. A target pixel whose source lies outside the picture is
// black; the crop of the anaglyph leaves such pixels out.
class LeftWarper {
public:
  // The scale is positive.
  LeftWarper(int width, int height, const LeftWarp &warp);

  // The source rows that row y of the corrected picture is made from.
  RowRange RowsFor(int y) const;

  // Row y of the corrected picture, 3 x the width bytes at `out`, from
  // `source`, which holds at least the rows RowsFor(y) gives.
  void Row(int y, const SourceRows &source, std::uint8_t *out) const;

private:
  int width;
  int height;
  LeftWarp warp;
};

#endif
