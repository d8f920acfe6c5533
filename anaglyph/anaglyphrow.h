#ifndef ANAGLYPH_ANAGLYPHROW_H
#define ANAGLYPH_ANAGLYPHROW_H

#include "v/vmemorydc.h"

#include <cstdint>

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

// The same two anaglyphs on rows of 3 bytes a pixel (blue, green, red, as
// TGA stores them) where every pixel has its left sample, as inside the
// overlap of the shifted pictures: `left` and `right` are the samples under
// each output pixel. The bytes are those the rows above give there, packed.
// They work byte by byte rather than pixel by pixel, so that the compiler
// vectorises them without instructions that pick bytes out of pixels.
using BgrRowFunction = void (*)(const std::uint8_t *left,
                                const std::uint8_t *right, int width,
                                int brightness, std::uint8_t *out);
void ComposeMonochromeBgrRow(const std::uint8_t *left,
                             const std::uint8_t *right, int width,
                             int brightness, std::uint8_t *out);
void ComposeColoredBgrRow(const std::uint8_t *left, const std::uint8_t *right,
                          int width, int brightness, std::uint8_t *out);

#endif
