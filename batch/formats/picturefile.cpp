#include "batch/formats/picturefile.h"

#include "platform/pixelmemory.h"
#include "platform/regularfile.h"
#include "platform/seekablefilesource.h"

#include <new>

Outcome PictureFile::Load(const char *path) {
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return Outcome::kCannotOpen;
  return Read(SeekableFileSource(descriptor));
}

Outcome PictureFile::Read(const SeekableFileSource &file) {
  bytes.reset();
  size = 0;
  const std::uint64_t expected = file.Size();
  if (expected > AvailablePixelMemory())
    return Outcome::kSizeNotSupported;

  std::unique_ptr<std::uint8_t[]> content;
  try {
    content = std::make_unique_for_overwrite<std::uint8_t[]>(expected);
  } catch (const std::bad_alloc &) {
    return Outcome::kSizeNotSupported;
  }
  // A file shortened while it is read, or one whose reading fails, ends
  // early: the decoder then finds it cut short.
  size = file.ReadAt(content.get(), expected, 0);
  bytes = std::move(content);
  return Outcome::kOk;
}
