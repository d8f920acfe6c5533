/*
 * Reads a whole picture file into memory, sized from the length the file has when opened. The
 * object's `bytes` and `size` are replaced only after the reading has ended without an error, so a
 * failed Load leaves them as they were.
 */
#include "batch/picturefile.h"

#include "platform/pixelmemory.h"
#include "platform/regularfile.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on each way out of Load. Copying is deleted because two owners would close
// the same number twice.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0)
      close(fd);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int Get() const { return fd; }

private:
  int fd;
};

} // namespace

DecodeResult PictureFile::Load(const char *path) {
  const Descriptor file(OpenRegularFile(path));
  if (file.Get() < 0)
    return DecodeResult::kCannotOpen;
  struct stat info;
  if (fstat(file.Get(), &info) != 0 || info.st_size < 0)
    return DecodeResult::kCannotOpen;
  const auto expected = static_cast<std::uint64_t>(info.st_size);
  if (expected > AvailablePixelMemory())
    return DecodeResult::kSizeNotSupported;

  std::unique_ptr<std::uint8_t[]> content;
  try {
    content = std::make_unique_for_overwrite<std::uint8_t[]>(expected);
  } catch (const std::bad_alloc &) {
    return DecodeResult::kSizeNotSupported;
  }
  std::size_t got = 0;
  while (got < expected) {
    // A read may give fewer bytes than asked for, so each turn goes on at `got`; a file that grows
    // meanwhile is read only up to `expected`.
    const ssize_t count = read(file.Get(), content.get() + got, expected - got);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return DecodeResult::kCannotOpen;
    if (count == 0)
      break; // shortened while being read: the decoder finds it cut short
    got += static_cast<std::size_t>(count);
  }
  bytes = std::move(content);
  size = got;
  return DecodeResult::kOk;
}
