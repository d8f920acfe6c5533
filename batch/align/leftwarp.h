#ifndef BATCH_ALIGN_LEFTWARP_H
#define BATCH_ALIGN_LEFTWARP_H

#include "batch/pictureview.h"

// A correction of the left picture: turned clockwise as seen on the screen
// by `rotationDegrees` and scaled by `scale` about its centre, then moved
// down by `shiftDown` pixels, usually the fraction of the vertical offset that
// the composer's whole-pixel dy cannot give.
struct LeftWarp {
  double rotationDegrees = 0;
  double scale = 1;
  double shiftDown = 0;
};

// Fills `target` with `source` corrected by `warp`: what lay at p in the
// source lies at A (p - c) + c + (0, shiftDown) in the target, A the rotation
// and scale and c the picture's centre. Each target pixel is interpolated
// bilinearly from the four source pixels around where it comes from, with
// weights in steps of 1/1024, so a warp that moves every pixel by whole
// pixels copies them unchanged. A target pixel whose source lies outside the
// picture (beyond half a pixel from its edge pixels) is black, so the
// corners a rotation uncovers add no light from the left eye; the part an
// anaglyph keeps is still cut by the whole-pixel shift alone. Rows are
// shared out on up to `threads` threads (0: one per core). False, and nothing
// written, when the two differ in size, a pixel is neither 3 nor 4 bytes, or
// the scale is not positive.
bool WarpLeftPicture(const PictureView &source,
                     const MutablePictureView &target, const LeftWarp &warp,
                     int threads = 0);

#endif
