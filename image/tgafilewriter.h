#ifndef IMAGE_TGAFILEWRITER_H
#define IMAGE_TGAFILEWRITER_H

#include "image/outcome.h"
#include "image/tgaheader.h"
#include "v/vmemorydc.h"

#include <cstddef>
#include <cstdint>

class ByteSink;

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
  // How many bytes of rows are encoded into one band, which goes to the sink
  // at once.
  std::size_t chunkBytes = 256 << 10;
  // How many threads encode bands while the calling thread writes them; 0
  // for one per processor the process may use.
  int threads = 0;

  // kOk, kCannotCreate when the file cannot be opened for writing, or
  // kWriteFailed when writing failed or nothing overlaps. The file at `path`
  // is replaced only when all went well.
  Outcome Write(const char *path, const vMemoryDC &anaglyph) const;
  // The same bytes to any sink; kWriteFailed when it refuses them.
  Outcome Write(ByteSink &sink, const vMemoryDC &anaglyph) const;
};

#endif
