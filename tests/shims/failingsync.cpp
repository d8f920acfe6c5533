// Preloaded into a program under test: every sync of a file's data fails
// with EIO, as a disk that reports a write error only then would make it.

#include <cerrno>
#include <unistd.h>

extern "C" int fdatasync(int) {
  errno = EIO;
  return -1;
}

extern "C" int fsync(int) {
  errno = EIO;
  return -1;
}
