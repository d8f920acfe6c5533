#ifndef BATCH_FORMATS_PICTUREFILE_H
#define BATCH_FORMATS_PICTUREFILE_H

#include "batch/formats/decodestatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class SeekableFileSource;

// The whole content of a picture file, read into memory. The file is read
// rather than mapped: a mapped file that another program shortens while it
// is decoded kills the process with SIGBUS, a read one is just cut short.
class PictureFile {
public:
  // kCannotOpen when `path` is not a regular file that can be read;
  // kSizeNotSupported when it is larger than the memory free now.
  Outcome Load(const char *path);
  // The same for a file already open, read from its start whatever was
  // read of it before; its memory is given back first.
  Outcome Read(const SeekableFileSource &file);

  const std::uint8_t *Data() const { return bytes.get(); }
  std::size_t Size() const { return size; }

private:
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

#endif
