#ifndef ANAGLYPH_METHODROWS_H
#define ANAGLYPH_METHODROWS_H

#include "v/vmemorydc.h"

// Rows of the anaglyph methods beyond the window's two, with the signature and
// the rules of ComposeMonochromeRow: the left picture is shifted dx columns to
// the right, `leftRow` is null when it has no row here, `brightness` is added
// to each channel and the result clamped to 0..255, and the channels the left
// eye's filter passes are exactly 0 where the left picture has no sample.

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

// The same methods for the other glasses, each channel from the eye whose
// filter passes it: green/magenta glasses take green from the left eye, red
// and blue from the right; amber/blue glasses red and green from the left,
// blue from the right. Gray: each channel the grey level of its eye. Color:
// each channel its eye's own. Half: the eye behind the one-colour filter
// (green's left, blue's right) gives its grey level, the other eye its own
// channels. Dubois: Dubois's least-squares projection for those glasses, as
// for red/cyan; where the left sample is absent, it is taken as black for
// the right eye's channels.
void ComposeGreenMagentaGrayRow(const vPixel *leftRow, const vPixel *rightRow,
                                int width, int dx, int brightness, vPixel *out);
void ComposeGreenMagentaColorRow(const vPixel *leftRow, const vPixel *rightRow,
                                 int width, int dx, int brightness,
                                 vPixel *out);
void ComposeGreenMagentaHalfRow(const vPixel *leftRow, const vPixel *rightRow,
                                int width, int dx, int brightness, vPixel *out);
void ComposeGreenMagentaDuboisRow(const vPixel *leftRow, const vPixel *rightRow,
                                  int width, int dx, int brightness,
                                  vPixel *out);
void ComposeAmberBlueGrayRow(const vPixel *leftRow, const vPixel *rightRow,
                             int width, int dx, int brightness, vPixel *out);
void ComposeAmberBlueColorRow(const vPixel *leftRow, const vPixel *rightRow,
                              int width, int dx, int brightness, vPixel *out);
void ComposeAmberBlueHalfRow(const vPixel *leftRow, const vPixel *rightRow,
                             int width, int dx, int brightness, vPixel *out);
void ComposeAmberBlueDuboisRow(const vPixel *leftRow, const vPixel *rightRow,
                               int width, int dx, int brightness, vPixel *out);

#endif
