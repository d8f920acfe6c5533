#ifndef BATCH_ALIGN_STEREOWINDOW_H
#define BATCH_ALIGN_STEREOWINDOW_H

#include "batch/align/greyimage.h"
#include "batch/align/verticalfit.h"

#include <optional>

// Where the eyes lie on the grey copies the window is looked for on: each
// level pixel is `factor` full-size pixels either way, of a picture of
// fullWidth x fullHeight. Displacements are in full-size pixels.
struct WindowSearch {
  int factor = 1;
  int fullWidth = 0;
  int fullHeight = 0;
  // The vertical displacement of the right eye's content from the left's,
  // and the horizontal one the rotation and size of the correction give:
  // perY x - perX y (a rotation and a scale move the left picture's columns
  // by that much as well).
  VerticalModel vertical;
  // The disparities to look among, right minus left, before the correction.
  double lowestDx = 0;
  double highestDx = 0;
  int threads = 0;
};

// The horizontal disparity, right minus left and after the correction, in
// front of which only the nearest `share` of the scene lies: every pixel of
// the left copy is matched along its row of the right one, the vertical
// displacement undone, by the census of its 5 x 5 neighbourhood summed over
// 7 x 7 (which a difference of exposure does not disturb); a pixel counts
// only where it is textured, its best match clearly best, and the right
// pixel's best match is the same. Nothing when too few pixels match.
std::optional<double> NearestDisparity(const GreyImage &left,
                                       const GreyImage &right,
                                       const WindowSearch &search,
                                       double share);

#endif
