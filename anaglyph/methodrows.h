#ifndef ANAGLYPH_METHODROWS_H
#define ANAGLYPH_METHODROWS_H

#include "v/vmemorydc.h"

// Rows of the anaglyph methods beyond the window's two, with the signature and
// the rules of ComposeMonochromeRow: the left picture is shifted dx columns to
// the right, `leftRow` is null when it has no row here, `brightness` is added
// to each channel and the result clamped to 0..255, and red is exactly 0
// where the left picture has no sample.

// Half colour: red is the left sample's grey level (GrayLevel), green and blue
// are the right sample's own.
void ComposeHalfColorRow(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out);

// Optimised colour: red is 0.7 x green + 0.3 x blue of the left sample, as
// (7 G + 3 B + 5) / 10 (rounded to nearest, halves up); green and blue are the
// right sample's own.
void ComposeOptimizedRow(const vPixel *leftRow, const vPixel *rightRow,
                         int width, int dx, int brightness, vPixel *out);

// Dubois's least-squares red/cyan projection of both samples, in 16.16 fixed
// point on the 8-bit values, each channel clamped before brightness is added.
// Where the left sample is absent, red is 0 and green and blue take the left
// sample as black.
void ComposeDuboisRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                      int dx, int brightness, vPixel *out);

#endif
