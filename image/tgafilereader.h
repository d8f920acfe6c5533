#ifndef IMAGE_TGAFILEREADER_H
#define IMAGE_TGAFILEREADER_H

#include "image/lrmemorydc.h"
#include "image/tgaheader.h"
#include "image/tgapixeldecoder.h"

#include <ext/stdio_filebuf.h>
#include <istream>
#include <memory>
#include <optional>

// Reads one TGA file into a canvas without a display, so the window and the
// batch tool read pictures through the same code. Open takes the header and
// says whether the file is accepted; the pixels then follow row by row, or
// all at once with ReadPicture.
class TgaFileReader {
public:
  // A TgaResult: kTgaOk when the file opened and its header was accepted.
  int Open(const char *path);
  const TgaHeader &Header() const { return header; }

  // Decodes the next stored row into its row of `canvas`, which has the
  // picture's size and a pixel store. False once every row has been read.
  bool ReadRow(vMemoryDC &canvas);

  // Reads every row of an opened file into `slot`, which gets a canvas of the
  // picture's size first. kTgaSizeNotSupported, and `slot` unchanged, when
  // the memory cannot hold the picture.
  int ReadPicture(std::unique_ptr<LRMemoryDC> &slot);

private:
  std::optional<__gnu_cxx::stdio_filebuf<char>> source;
  std::istream file{nullptr};
  TgaHeader header;
  std::optional<TgaPixelDecoder> decoder;
  int storedRow = 0;
};

#endif
