#ifndef BATCH_ALIGN_VERTICALFIT_H
#define BATCH_ALIGN_VERTICALFIT_H

#include <vector>

// One matched tile: its centre (x, y) from the picture's centre and how far
// its content lies to the right (dx) and down (dy) in the right picture.
// `weight` is the match's confidence.
struct TileShift {
  double x = 0;
  double y = 0;
  double dx = 0;
  double dy = 0;
  double weight = 1;
};

// dy = offset + perX x + perY y: the vertical displacement that a vertical
// offset, a small rotation and a small size difference give together.
struct VerticalModel {
  double offset = 0;
  double perX = 0;
  double perY = 0;

  double At(double x, double y) const { return offset + perX * x + perY * y; }
};

struct VerticalFit {
  bool fitted = false;
  VerticalModel model;
  // For each tile, whether the fit counts it as a good match.
  std::vector<bool> inliers;
  int inlierCount = 0;
};

// Fits the model robustly: RANSAC over three-tile samples keeps the largest
// weight of tiles within `tolerance` pixels, then weighted least squares
// over those, repeated with a tolerance narrowed to three times the spread of
// the residuals (never below a quarter of `tolerance`). Deterministic: the
// same tiles give the same fit. Not fitted with fewer than three tiles or
// when they lie on one line.
VerticalFit FitVerticalModel(const std::vector<TileShift> &tiles,
                             double tolerance);

#endif
