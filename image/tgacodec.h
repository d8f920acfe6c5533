#ifndef IMAGE_TGACODEC_H
#define IMAGE_TGACODEC_H

#include "image/outcome.h"
#include "image/tgaheader.h"
#include "v/vmemorydc.h"

#include <cstddef>
#include <cstdint>

constexpr int kTgaHeaderSize = 18;

// Reads the header from the first `count` bytes of a file. When the file ends
// inside the header, every missing byte reads as 255.
TgaHeader ParseTgaHeader(const std::uint8_t *bytes, std::size_t count);

// kOk when the pixels are uncompressed 24-bit true colour on a non-empty
// canvas; otherwise the first reason to refuse them.
Outcome CheckTgaHeader(const TgaHeader &h);

// The canvas row that stored row `storedRow` goes to. Any non-zero descriptor
// byte means the file starts with the top row; columns are never mirrored.
int TgaCanvasRow(const TgaHeader &h, int storedRow);

// Writes a header that describes a width x height picture and otherwise
// repeats `h`, with no image ID.
void EncodeTgaHeader(const TgaHeader &h, int width, int height,
                     std::uint8_t out[kTgaHeaderSize]);

// Writes 3 * count bytes: blue, green, red for each pixel.
void EncodeTgaRow(const vPixel *row, int count, std::uint8_t *out);

// Reads `count` pixels from 3 * count bytes of blue, green, red.
void DecodeTgaPixels(const std::uint8_t *bytes, int count, vPixel *out);

#endif
