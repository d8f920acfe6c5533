#ifndef BATCH_PICTUREROWS_H
#define BATCH_PICTUREROWS_H

#include "image/tgaheader.h"

#include <cstdint>
#include <functional>

// A picture to be written, made row by row as the writer asks for its rows.
struct PictureRows {
  int columns = 0;
  int rows = 0;
  // Makes rows first .. first + count - 1 (0 is the top row) at `out`,
  // 3 x columns bytes each: blue, green, red. Called from several threads at
  // once.
  std::function<void(int first, int count, std::uint8_t *out)> make;
  // Told, as the writer hands its rows on, how many of the top rows it will
  // not ask for again, so that eyes read as their rows come may let theirs
  // go; may be empty.
  std::function<void(int rows)> handedOn;
  // The header a TGA file takes its fields from, with the picture's size;
  // its descriptor byte gives the order the rows are stored in. The window's
  // "Save 3d " writes that of the picture loaded last.
  TgaHeader tgaHeader;
};

#endif
