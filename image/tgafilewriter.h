#ifndef IMAGE_TGAFILEWRITER_H
#define IMAGE_TGAFILEWRITER_H

#include "image/tgaheader.h"
#include "v/vmemorydc.h"

#include <cstdint>

// Writes an anaglyph as a TGA file without a display, so the window and the
// batch tool save through the same code.
struct TgaFileWriter {
  // The header of the picture loaded last; the file repeats it with the size
  // of the part written.
  TgaHeader header;
  // The shift of the left picture: the part written is where the shifted
  // pictures overlap.
  std::int64_t dx = 0;
  std::int64_t dy = 0;

  // 0 written; 1 cannot be opened for writing; 2 writing failed or nothing
  // overlaps. The file at `path` is replaced only when all went well.
  int Write(const char *path, const vMemoryDC &anaglyph) const;
};

#endif
