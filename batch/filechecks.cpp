/*
 * Asks the file system about a path and turns the answer into words for a message, or into a yes
 * or no. The functions share no state and leave no file open. An answer holds only for the moment
 * of the call, so a later open can still fail.
 */
#include "batch/filechecks.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest name of one folder entry on the file systems in use.
constexpr std::size_t kMaxNameBytes = NAME_MAX;

std::string BaseName(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string WhyNotReadable(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return errno == ENOENT
               ? "does not exist"
               : std::string("cannot be opened: ") + std::strerror(errno);
  // lstat looked at the link itself; stat now overwrites info with its target, which the next
  // check judges.
  if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0)
    return "is a link to nothing";
  if (!S_ISREG(info.st_mode))
    return "is not a regular file";
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::string("cannot be opened: ") + std::strerror(errno);
  close(fd);
  // Reached when the file opens after all, so the result is never empty, even for a readable file.
  return "cannot be opened";
}

std::string WhyNotWritable(const std::string &path) {
  if (BaseName(path).size() > kMaxNameBytes)
    return "the file name is longer than " + std::to_string(kMaxNameBytes) +
           " bytes";
  // PATH_MAX counts the closing null byte, so a path of exactly that size is already too long.
  if (path.size() >= PATH_MAX)
    return "the path is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return S_ISDIR(info.st_mode)
               ? "is a folder"
               : "is not a regular file (- writes to the standard output)";
  return {};
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat infoA;
  struct stat infoB;
  // Inode numbers repeat across devices, so both must match.
  return stat(a.c_str(), &infoA) == 0 && stat(b.c_str(), &infoB) == 0 &&
         infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}
