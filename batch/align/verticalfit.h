#ifndef BATCH_ALIGN_VERTICALFIT_H
#define BATCH_ALIGN_VERTICALFIT_H

#include <array>
#include <vector>

// One match: its place (x, y) in the left picture, from the picture's
// centre, and how far its content lies to the right (dx) and down (dy) in
// the right picture. `weight` is the match's confidence.
struct TileShift {
  double x = 0;
  double y = 0;
  double dx = 0;
  double dy = 0;
  double weight = 1;
};

// What a fit may use: a vertical offset alone; the offset with a small
// rotation and size difference; and those with the vertical terms of a
// perspective (keystone) correction.
enum class ModelTerms { kOffset = 1, kSimilarity = 3, kKeystone = 5 };

// dy = offset + perX x + perY y + perXY x y + perYY y^2: the vertical
// displacement that a vertical offset, a small rotation, a small size
// difference and a small keystone give together.
struct VerticalModel {
  double offset = 0;
  double perX = 0;
  double perY = 0;
  double perXY = 0;
  double perYY = 0;

  double At(double x, double y) const {
    return offset + perX * x + perY * y + perXY * x * y + perYY * y * y;
  }
};

struct VerticalFit {
  bool fitted = false;
  VerticalModel model;
  // For each match, whether the fit counts it as a good one.
  std::vector<bool> inliers;
  int inlierCount = 0;
  // The band of residuals the inliers lie within, from their own spread.
  double band = 0;
};

// Fits the model robustly. RANSAC over minimal samples keeps the model whose
// agreeing matches (within `tolerance` pixels) cover the most of the frame:
// each cell of an 8 x 8 grid over the matches counts the square root of the
// weight agreeing in it, so a small, busy part of the scene that moved
// between the shots does not outvote the rest. Then weighted least squares
// over the agreeing matches, repeated with the band narrowed to three times
// the spread of their residuals (the scale taken from the data, never below
// a quarter of `tolerance`). Deterministic: the same matches give the same
// fit. Not fitted with fewer matches than terms, or when they cannot fix the
// terms (all on one line).
VerticalFit FitVerticalModel(const std::vector<TileShift> &tiles,
                             double tolerance,
                             ModelTerms terms = ModelTerms::kSimilarity);

#endif
