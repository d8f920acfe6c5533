#ifndef ANAGLYPH_ANAGLYPHROW_H
#define ANAGLYPH_ANAGLYPHROW_H

#include "v/vmemorydc.h"

// The grey level (0..255) of a pixel with components 0..255, raised by
// `brightness`.
int GrayLevel(unsigned red, unsigned green, unsigned blue, int brightness);

// One row of a red/cyan anaglyph: the red channel comes from the left picture
// shifted dx columns to the right, green and blue from the right picture.
// `leftRow` is null when the left picture has no row here; where it supplies
// no pixel, red is 0. All three rows are `width` pixels long.
void ComposeMonochromeRow(const vPixel *leftRow, const vPixel *rightRow,
                          int width, int dx, int brightness, vPixel *out);
void ComposeColoredRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                       int dx, int brightness, vPixel *out);

#endif
