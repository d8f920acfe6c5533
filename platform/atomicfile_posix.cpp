#include "platform/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Leaves room for the dot and the mkstemp suffix within a 255-byte name.
constexpr std::size_t kMaxTempStem = 240;

// Root passes access(W_OK) for any file, so a file without a single write bit
// is taken as read-only for everyone, the way root still needs an execute bit
// to run a file.
bool IsWritableFile(const char *path, const struct stat &info) {
  return S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         access(path, W_OK) == 0;
}

// The process's umask, left as it is. Only /proc shows it without a change;
// elsewhere it is set and put straight back, under a lock, so that threads
// saving at once cannot read each other's passing 0 and leave it in place.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

unsigned NewFilePermissions() {
  return 0666u & ~static_cast<unsigned>(CurrentUmask());
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const char *path) {
  Discard();
  if (!path)
    return false;
  // A link to an existing file is followed, as writing through it would be:
  // the file it names gets the new content, and the link stays a link.
  std::string target = path;
  if (char *resolved = realpath(path, nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                          : target.substr(0, slash);
  const std::string name =
      slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty())
    return false;

  struct stat folderInfo;
  if (stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode) ||
      access(folder.c_str(), W_OK | X_OK) != 0)
    return false;

  struct stat targetInfo;
  if (stat(target.c_str(), &targetInfo) == 0) {
    if (!IsWritableFile(target.c_str(), targetInfo))
      return false;
    permissions = targetInfo.st_mode & 07777;
  } else if (errno == ENOENT) {
    permissions = NewFilePermissions();
  } else {
    return false;
  }

  // The temporary file is removed through its folder's descriptor, so that
  // it goes even when the folder has been moved away meanwhile.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0)
    return false;
  std::string temp = (folder == "/" ? "" : folder) + "/." +
                     name.substr(0, kMaxTempStem) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    close(folderFd);
    return false;
  }
  targetPath = target;
  tempPath = temp;
  descriptor = fd;
  folderDescriptor = folderFd;
  failed = false;
  return true;
}

bool AtomicFileWriter::Write(const void *data, std::size_t size) {
  if (descriptor < 0 || failed)
    return false;
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      failed = true;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (descriptor < 0)
    return false;
  // The data is on the disk before the new name points at it, so that after
  // a crash the name holds the old picture or the whole new one; and a write
  // error that only the disk reports is still caught here.
  bool ok = !failed && fchmod(descriptor, permissions) == 0 &&
            fdatasync(descriptor) == 0;
  // A failing close can be the first report of a failed write (e.g. on NFS).
  ok = close(descriptor) == 0 && ok;
  descriptor = -1;
  // By name, not through the folder's descriptor: a folder moved away while
  // saving fails the save rather than putting the file where it went.
  if (ok && std::rename(tempPath.c_str(), targetPath.c_str()) == 0)
    tempPath.clear();
  else
    ok = false;
  Discard();
  return ok;
}

void AtomicFileWriter::Discard() {
  if (descriptor >= 0)
    close(descriptor);
  descriptor = -1;
  if (!tempPath.empty() && folderDescriptor >= 0)
    unlinkat(folderDescriptor, tempPath.substr(tempPath.rfind('/') + 1).c_str(),
             0);
  if (folderDescriptor >= 0)
    close(folderDescriptor);
  folderDescriptor = -1;
  tempPath.clear();
  targetPath.clear();
}
