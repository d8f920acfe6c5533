#ifndef BATCH_LINEDUPEYE_H
#define BATCH_LINEDUPEYE_H

#include "batch/anaglyphpipeline.h"
#include "batch/eyerows.h"

// One eye's part of a pair lined up by a shift and a crop: the rows the
// anaglyph of that pair takes from it, as a picture of their own. The two
// eyes so cut, put together with no shift, make that anaglyph.
class LinedUpEye : public EyeRows {
public:
  // `overUnder` is the pair's pipeline in the over-under layout with no
  // brightness added: the left eye's rows above the right eye's.
  LinedUpEye(const AnaglyphPipeline &overUnder, bool leftEye)
      : pair(overUnder), firstRow(leftEye ? 0 : overUnder.Rows() / 2) {}

  int Width() const override { return pair.Columns(); }
  int Height() const override { return pair.Rows() / 2; }
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override;

private:
  const AnaglyphPipeline &pair;
  int firstRow;
};

#endif
