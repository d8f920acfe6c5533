#ifndef IMAGE_TGAFILEREADER_H
#define IMAGE_TGAFILEREADER_H

#include "image/lrmemorydc.h"
#include "image/outcome.h"
#include "image/tgaheader.h"
#include "image/tgapixeldecoder.h"
#include "platform/bytesource.h"

#include <memory>
#include <optional>

// Reads one TGA file into a canvas without a display, so the window and the
// batch tool read pictures through the same code. Open takes the header and
// says whether the file is accepted; the pixels then follow row by row, or
// all at once with ReadPicture.
class TgaFileReader {
public:
  // kOk when the file opened and its header was accepted. Only a regular
  // file is opened: reading a folder, a pipe or a device could wait for ever
  // or never end. kSizeNotSupported when there is no memory to read with.
  Outcome Open(const char *path);
  // The same for bytes from any source, which the reader keeps.
  Outcome Open(std::unique_ptr<ByteSource> bytes);
  const TgaHeader &Header() const { return header; }

  // Decodes the next stored row into its row of `canvas`, which has the
  // picture's size and a pixel store. False once every row has been read.
  bool ReadRow(vMemoryDC &canvas);

  // True once the file has ended before the pixels its header promises; the
  // rest of the picture repeats what was read last, as a load shows it.
  bool CutShort() const { return decoder && decoder->CutShort(); }

  // Reads every row of an opened file into `slot`, which gets a canvas of the
  // picture's size first (as ReadyCanvas gives it). kSizeNotSupported, and
  // `slot` as ReadyCanvas leaves it, when the memory cannot hold the picture.
  Outcome ReadPicture(std::unique_ptr<LRMemoryDC> &slot, CanvasReuse reuse);

private:
  std::unique_ptr<ByteSource> source;
  TgaHeader header;
  std::optional<TgaPixelDecoder> decoder;
  int storedRow = 0;
};

#endif
