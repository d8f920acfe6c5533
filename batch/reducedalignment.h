#ifndef BATCH_REDUCEDALIGNMENT_H
#define BATCH_REDUCEDALIGNMENT_H

#include "batch/align/alignmentfinder.h"

// The alignment matches copies of the eyes of about two megapixels, made by
// halving them: eyes decoded at 1/reduction of their size (1, 2, 4 or 8)
// by the JPEG decoder itself, which costs a fraction of a whole decode, are
// still no smaller than that copy.
int AlignmentReduction(int width, int height);

// `found` on eyes reduced `reduction` times, in the full-size eyes' pixels:
// the offsets and disparities grow with the picture, the rotation and the
// scale stay, the keystone terms shrink.
PairAlignment AtFullSize(PairAlignment found, int reduction);

#endif
