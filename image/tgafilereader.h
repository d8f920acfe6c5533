#ifndef IMAGE_TGAFILEREADER_H
#define IMAGE_TGAFILEREADER_H

#include "image/bandwork.h"
#include "image/lrmemorydc.h"
#include "image/outcome.h"
#include "image/tgaheader.h"
#include "image/tgapixeldecoder.h"
#include "platform/bytesource.h"
#include "platform/seekablefilesource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Reads one TGA file into a canvas without a display, so the window and the
// batch tool read pictures through the same code. Open takes the header and
// says whether the file is accepted; the pixels then follow row by row, all
// the rest at once with ReadRows, or the whole picture with ReadPicture.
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

  // Decodes every stored row not read yet into its row of `canvas`, as
  // ReadRow would, in bands on the threads `work` gives: each thread reads
  // its own bands from a file opened by path that holds all its pixels, and
  // otherwise the bytes are read in order on the calling thread. A file that
  // shrinks while it is read ends, in each band, where that band's read
  // ended. `arrived(rows)`, when given, is called on the calling thread each
  // time more rows are in, with the count of stored rows from the first that
  // are all in the canvas.
  void ReadRows(vMemoryDC &canvas, const BandWork &work,
                const std::function<void(int storedRows)> &arrived = nullptr);

  // True once the file has ended before the pixels its header promises; the
  // rest of the picture repeats what was read last, as a load shows it.
  bool CutShort() const { return cutShort || (decoder && decoder->CutShort()); }

  // Reads every row of an opened file into `slot`, which gets a canvas of the
  // picture's size first (as ReadyCanvas gives it). kSizeNotSupported, and
  // `slot` as ReadyCanvas leaves it, when the memory cannot hold the picture.
  Outcome ReadPicture(std::unique_ptr<LRMemoryDC> &slot, CanvasReuse reuse,
                      const BandWork &work = {});

private:
  // Stored rows first .. first + rows - 1 in bands of bandRows.
  struct Bands {
    int first;
    int rows;
    int bandRows;
    int count;
    std::size_t rowBytes;
    int RowsOf(int band) const;
    int FirstOf(int band) const { return first + band * bandRows; }
  };
  void ReadRowsOneByOne(vMemoryDC &canvas,
                        const std::function<void(int storedRows)> &arrived);
  // False, with nothing read, when there is no memory for the bands.
  bool ReadStreamed(vMemoryDC &canvas, const Bands &bands, int threads,
                    const std::function<bool(int band)> &delivered);
  bool ReadPositioned(vMemoryDC &canvas, const Bands &bands, int threads,
                      std::uint64_t offset,
                      const std::function<bool(int band)> &delivered);
  // Decodes a band from the `count` bytes read of it; the pixels the bytes
  // do not hold take `after`.
  void DecodeBand(vMemoryDC &canvas, const Bands &bands, int band,
                  const std::uint8_t *bytes, std::size_t count,
                  vPixel after) const;

  std::unique_ptr<ByteSource> source;
  // The source, when it is a file that can be read at any offset.
  SeekableFileSource *file = nullptr;
  TgaHeader header;
  std::optional<TgaPixelDecoder> decoder;
  int storedRow = 0;
  bool cutShort = false;
};

#endif
