#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char *path) {
  if (!path)
    return -1;
  // Without O_NONBLOCK, opening a named pipe waits until someone writes to
  // it, and without O_NOCTTY a terminal could become ours. On a regular file
  // neither flag changes anything.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}
