/*
 * Reads with pread, which takes the offset as an argument and leaves the descriptor's own position
 * alone, so that ReadAt needs no lock. Read is ReadAt plus an offset and an end mark kept between
 * calls.
 */
#include "platform/seekablefilesource.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

SeekableFileSource::~SeekableFileSource() {
  if (descriptor >= 0)
    close(descriptor);
}

std::size_t SeekableFileSource::Read(void *data, std::size_t size) {
  if (ended)
    return 0;
  const std::size_t got = ReadAt(data, size, offset);
  offset += got;
  ended = got < size;
  return got;
}

std::size_t SeekableFileSource::ReadAt(void *data, std::size_t size,
                                       std::uint64_t at) const {
  char *bytes = static_cast<char *>(data);
  std::size_t got = 0;
  // pread may give less than was asked for before the end, so the rest is asked for again.
  while (got < size) {
    const ssize_t count = pread(descriptor, bytes + got, size - got,
                                static_cast<off_t>(at + got));
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    got += static_cast<std::size_t>(count);
  }
  return got;
}

std::uint64_t SeekableFileSource::Size() const {
  struct stat info;
  if (fstat(descriptor, &info) != 0 || info.st_size < 0)
    return 0;
  return static_cast<std::uint64_t>(info.st_size);
}
