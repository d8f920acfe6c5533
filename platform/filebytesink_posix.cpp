/*
 * Repeats write until the whole buffer is taken, since one call may take only part of it.
 */
#include "platform/filebytesink.h"

#include <cerrno>
#include <unistd.h>

bool FileByteSink::Write(const void *data, std::size_t size) {
  const char *bytes = static_cast<const char *>(data);
  while (!failed && size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      failed = true;
      // A write that returns 0 sets no errno, so ENOSPC is recorded.
      error = written < 0 ? errno : ENOSPC;
      break;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return !failed;
}
