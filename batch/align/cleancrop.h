#ifndef BATCH_ALIGN_CLEANCROP_H
#define BATCH_ALIGN_CLEANCROP_H

#include "batch/align/leftwarp.h"
#include "batch/croprect.h"

// The largest rectangle of the right picture (width x height) in which both
// eyes have data once the left picture is warped by `warp` and then moved by
// the composer's whole-pixel (dx, dy): every pixel in it lies in the right
// picture and takes its left pixel from inside the warped one. Found to
// within a pixel of the largest over the rows where the left picture has
// data; each row's extent is that of the warp's own test, so no pixel in it
// lacks an eye. Empty when no pixel has both.
CropRect CleanCrop(const LeftWarp &warp, int dx, int dy, int width, int height);

#endif
