#include "platform/filebytesource.h"

#include <cerrno>
#include <unistd.h>

FileByteSource::~FileByteSource() {
  if (descriptor >= 0)
    close(descriptor);
}

std::size_t FileByteSource::Read(void *data, std::size_t size) {
  char *bytes = static_cast<char *>(data);
  std::size_t got = 0;
  while (descriptor >= 0 && got < size) {
    const ssize_t count = read(descriptor, bytes + got, size - got);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      // The end, or an error: nothing more is read from this file.
      close(descriptor);
      descriptor = -1;
      break;
    }
    got += static_cast<std::size_t>(count);
  }
  return got;
}
