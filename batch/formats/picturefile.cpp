#include "batch/formats/picturefile.h"

#include "platform/filebytesource.h"
#include "platform/pixelmemory.h"
#include "platform/regularfile.h"

#include <new>
#include <sys/stat.h>

Outcome PictureFile::Load(const char *path) {
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return Outcome::kCannotOpen;
  FileByteSource source(descriptor);
  struct stat info;
  if (fstat(descriptor, &info) != 0 || info.st_size < 0)
    return Outcome::kCannotOpen;
  const auto expected = static_cast<std::uint64_t>(info.st_size);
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
  size = source.Read(content.get(), expected);
  bytes = std::move(content);
  return Outcome::kOk;
}
