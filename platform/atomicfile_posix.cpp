#include "platform/atomicfile.h"

#include "platform/temporaryfiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Leaves room for the dot and the random suffix within a 255-byte name.
constexpr std::size_t kMaxTempStem = 240;
// The kernel's own limit of links followed in one lookup (MAXSYMLINKS).
constexpr int kMaxLinks = 40;
constexpr int kTempNameAttempts = 100;
// How much written content is left to the kernel's own timing before the
// disk is asked to start on it: large enough for few calls, small enough
// that the final sync has little left to wait for.
constexpr std::uint64_t kWritebackPiece = 8 << 20;

struct PathParts {
  std::string folder;
  std::string name;
};

// "a/b" is "b" in "a", "b" is "b" in ".", "/b" is "b" in "/"; "a/" has no
// name.
PathParts Split(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string Join(const std::string &folder, const std::string &path) {
  if (path.front() == '/')
    return path;
  return (folder == "/" ? "" : folder) + "/" + path;
}

// A folder's descriptor for the *at calls, which needs no read permission.
int OpenFolder(int base, const std::string &folder) {
  return openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The kernel's rule for following links (fs.protected_symlinks = 1): in a
// folder that is sticky and writable by everyone, such as /tmp, only a link
// owned by the follower or by the folder's owner is followed. It holds here
// whatever the kernel's setting, since a save through a link planted by
// another user would overwrite a file of that user's choosing.
bool MayFollow(const struct stat &folder, const struct stat &link) {
  if (link.st_uid == geteuid())
    return true;
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
    return true;
  return link.st_uid == folder.st_uid;
}

// The kernel's rule for opening an existing file with O_CREAT at its strict
// level (fs.protected_regular = 2): in a sticky folder that its group or
// everyone may write, a file owned neither by the saver nor by the folder's
// owner is refused, since another user may have put it there to be written.
bool MayWriteExisting(const struct stat &folder, const struct stat &file) {
  if (!(folder.st_mode & S_ISVTX))
    return true;
  if (file.st_uid == geteuid() || file.st_uid == folder.st_uid)
    return true;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Root passes the access check for any file, so a file without a single
// write bit is taken as read-only for everyone, the way root still needs an
// execute bit to run a file.
bool IsWritableFile(int folder, const std::string &name,
                    const struct stat &info) {
  return S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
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

// Random, so that another user cannot take the names in advance; the clock
// and a count stand in where the kernel gives no random bytes.
std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> count{0};
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != sizeof bytes) {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(getpid()) << 32) ^
                             count++;
    for (unsigned char &byte : bytes) {
      byte = static_cast<unsigned char>(mix);
      mix = mix >> 8 | mix << 56;
    }
  }
  std::string suffix;
  for (const unsigned char byte : bytes)
    suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

// Where a save goes: the file `name` in an open folder, with the links in
// the last part of the path followed as far as they may be. Nothing in it is
// followed twice: everything after this goes through the folder's
// descriptor.
struct Target {
  int folder = -1;
  std::string folderPath;
  std::string name;
  struct stat folderInfo = {};
  struct stat info = {};
  bool exists = false;
};

bool Locate(const char *path, Target &target) {
  PathParts parts = Split(path);
  target.folderPath = parts.folder;
  target.name = parts.name;
  target.folder = OpenFolder(AT_FDCWD, parts.folder);
  for (int links = 0; target.folder >= 0 && !target.name.empty(); ++links) {
    if (fstat(target.folder, &target.folderInfo) != 0)
      break;
    if (fstatat(target.folder, target.name.c_str(), &target.info,
                AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT;
    if (!S_ISLNK(target.info.st_mode)) {
      target.exists = true;
      return true;
    }
    if (links == kMaxLinks || !MayFollow(target.folderInfo, target.info)) {
      errno = links == kMaxLinks ? ELOOP : EACCES;
      break;
    }
    char linked[PATH_MAX];
    const ssize_t length =
        readlinkat(target.folder, target.name.c_str(), linked, sizeof linked);
    if (length == 0 || static_cast<std::size_t>(length) == sizeof linked)
      errno = ENAMETOOLONG;
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof linked)
      break;
    parts = Split(std::string(linked, static_cast<std::size_t>(length)));
    const int next = OpenFolder(target.folder, parts.folder);
    close(target.folder);
    target.folder = next;
    target.folderPath = Join(target.folderPath, parts.folder);
    target.name = parts.name;
  }
  if (target.folder >= 0 && target.name.empty())
    errno = EISDIR;
  return false;
}

// Whether the folder's name still leads to the open folder.
bool StillNamed(const std::string &path, int folder) {
  struct stat named, open;
  return stat(path.c_str(), &named) == 0 && fstat(folder, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const char *path, std::uint64_t finalSize) {
  Discard();
  outOfSpace = false;
  error = 0;
  if (!path)
    return Failed(EINVAL);
  Target target;
  const bool located = Locate(path, target);
  folderDescriptor = target.folder;
  if (!located) {
    Failed(errno);
    Discard();
    return false;
  }
  folderPath = target.folderPath;
  name = target.name;
  declaredSize = finalSize;
  bool opened = false;
  if (!target.exists) {
    opened = OpenReplacement(nullptr) == kOpened;
  } else if (IsWritableFile(folderDescriptor, name, target.info) &&
             MayWriteExisting(target.folderInfo, target.info)) {
    // Renaming a new file over one with other names would part them.
    const Outcome replaced =
        target.info.st_nlink == 1 ? OpenReplacement(&target.info) : kUseInPlace;
    opened = replaced == kOpened ||
             (replaced == kUseInPlace && OpenInPlace(target.info));
  } else {
    Failed(S_ISDIR(target.info.st_mode) ? EISDIR : EACCES);
  }
  if (!opened)
    Discard();
  return opened;
}

AtomicFileWriter::Outcome
AtomicFileWriter::OpenReplacement(const struct stat *existing) {
  if (faccessat(folderDescriptor, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    if (existing)
      return kUseInPlace;
    Failed(errno);
    return kFailed;
  }
  const std::string stem = name.substr(0, kMaxTempStem);
  for (int attempt = 0; attempt < kTempNameAttempts && descriptor < 0;
       ++attempt) {
    const std::string tempName = "." + stem + "." + RandomSuffix();
    descriptor = CreateTemporaryFile(folderDescriptor, tempName.c_str(),
                                     O_WRONLY | O_CLOEXEC, 0600, ticket);
    if (descriptor < 0 && errno != EEXIST)
      break;
  }
  if (descriptor < 0) {
    const bool refused = errno == EACCES || errno == EPERM;
    if (existing && refused)
      return kUseInPlace;
    Failed(errno);
    return kFailed;
  }
  permissions = existing ? existing->st_mode & 07777 : NewFilePermissions();
  // The new file takes the old one's owner and group, which only root (or a
  // member of the group, for the group) may give it. Where that cannot be
  // done the file is written in place, so a save never changes whose file
  // it is, and the setuid and setgid bits are only ever kept with the owner
  // they were set for.
  if (existing && !KeepOwner(*existing)) {
    DropTemporary();
    return kUseInPlace;
  }
  // A new file that fails for want of room leaves the target as it was, so
  // its space is only reserved where the disk might not hold it: reserving
  // writes every page of it once more on a file system without extents,
  // such as tmpfs.
  if (declaredSize != kUnknownSize && !HasRoomFor(declaredSize) &&
      !Reserve(declaredSize))
    return kFailed;
  return kOpened;
}

bool AtomicFileWriter::KeepOwner(const struct stat &existing) {
  struct stat made;
  if (fstat(descriptor, &made) != 0)
    return false;
  if (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid)
    return true;
  return fchown(descriptor, existing.st_uid, existing.st_gid) == 0;
}

bool AtomicFileWriter::OpenInPlace(const struct stat &existing) {
  // Without O_CREAT, so nothing new is made; O_NONBLOCK and O_NOCTTY keep a
  // pipe or a terminal put in the file's place meanwhile from holding us up.
  descriptor =
      openat(folderDescriptor, name.c_str(),
             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened;
  if (descriptor < 0)
    return Failed(errno);
  if (fstat(descriptor, &opened) != 0 || opened.st_dev != existing.st_dev ||
      opened.st_ino != existing.st_ino)
    return false;
  inPlace = true;
  return declaredSize == kUnknownSize || Reserve(declaredSize);
}

// Room for the size twice over, so that other files growing meanwhile are
// unlikely to take it; only blocks free for everyone count.
bool AtomicFileWriter::HasRoomFor(std::uint64_t size) const {
  struct statvfs disk;
  if (fstatvfs(descriptor, &disk) != 0 || disk.f_frsize == 0)
    return false;
  const std::uint64_t blocks = size / disk.f_frsize + 1;
  return disk.f_bavail / 2 >= blocks;
}

bool AtomicFileWriter::Reserve(std::uint64_t size) {
  struct stat before;
  if (size == 0 || fstat(descriptor, &before) != 0)
    return size == 0;
  if (size > static_cast<std::uint64_t>(INT64_MAX))
    return false;
  int refused = 0;
  do
    refused = posix_fallocate(descriptor, 0, static_cast<off_t>(size));
  while (refused == EINTR);
  if (refused == 0)
    return true;
  Failed(refused);
  outOfSpace = true;
  // A reservation cut short can leave the file longer: back to the size it
  // had, it holds exactly its old bytes.
  [[maybe_unused]] const int restored = ftruncate(descriptor, before.st_size);
  return false;
}

bool AtomicFileWriter::Write(const void *data, std::size_t size) {
  if (descriptor < 0 || failed)
    return false;
  if (declaredSize != kUnknownSize && size > declaredSize - written) {
    failed = true;
    return false;
  }
  written += size;
  if (inPlace && declaredSize == kUnknownSize) {
    try {
      pending.append(static_cast<const char *>(data), size);
    } catch (const std::exception &) {
      failed = true;
      Failed(ENOMEM);
    }
    return !failed;
  }
  failed = !WriteOut(data, size);
  return !failed;
}

bool AtomicFileWriter::Rewrite(std::uint64_t offset, const void *data,
                               std::size_t size) {
  if (descriptor < 0 || failed || offset > written || size > written - offset)
    return false;
  if (inPlace && declaredSize == kUnknownSize) {
    pending.replace(offset, size, static_cast<const char *>(data), size);
    return true;
  }
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t count =
        pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      failed = true;
      return Failed(count < 0 ? errno : ENOSPC);
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

bool AtomicFileWriter::WriteOut(const void *data, std::size_t size) {
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t count = write(descriptor, bytes, size);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return Failed(count < 0 ? errno : ENOSPC);
    bytes += count;
    size -= static_cast<std::size_t>(count);
    sent += static_cast<std::uint64_t>(count);
  }
  StartWriteback();
  return true;
}

// Only starts the writing: a disk error still shows at the Commit's sync.
// Where the call is missing or the file takes none, it is given up, which
// leaves all of the writing to that sync, as without it.
void AtomicFileWriter::StartWriteback() {
  if (!writeback || sent - sentToDisk < kWritebackPiece)
    return;
#ifdef SYNC_FILE_RANGE_WRITE
  if (sync_file_range(descriptor, static_cast<off_t>(sentToDisk),
                      static_cast<off_t>(sent - sentToDisk),
                      SYNC_FILE_RANGE_WRITE) != 0 &&
      errno != EINTR && errno != EIO)
    writeback = false;
#else
  writeback = false;
#endif
  sentToDisk = sent;
}

bool AtomicFileWriter::Commit() {
  if (descriptor < 0)
    return false;
  const bool complete =
      !failed && (declaredSize == kUnknownSize || written == declaredSize);
  const bool ok = complete && (inPlace ? CommitInPlace() : CommitReplacement());
  Discard();
  return ok;
}

bool AtomicFileWriter::CommitReplacement() {
  // The data is on the disk before the new name points at it, so that after
  // a crash the name holds the old content or the whole new one; and a write
  // error that only the disk reports is still caught here.
  bool ok = fchmod(descriptor, permissions) == 0 && fdatasync(descriptor) == 0;
  if (!ok)
    Failed(errno);
  // A failing close can be the first report of a failed write (e.g. on NFS).
  if (close(descriptor) != 0)
    ok = Failed(errno);
  descriptor = -1;
  if (!ok)
    return false;
  // A folder moved away while saving fails the save rather than putting the
  // file where the folder went.
  if (!StillNamed(folderPath, folderDescriptor))
    return Failed(ENOENT);
  return RenameTemporaryFile(ticket, name.c_str()) || Failed(errno);
}

bool AtomicFileWriter::CommitInPlace() {
  const bool held = declaredSize == kUnknownSize;
  bool ok = !held || (Reserve(pending.size()) &&
                      WriteOut(pending.data(), pending.size()));
  if (ok && (ftruncate(descriptor, static_cast<off_t>(written)) != 0 ||
             fdatasync(descriptor) != 0))
    ok = Failed(errno);
  if (close(descriptor) != 0)
    ok = Failed(errno);
  descriptor = -1;
  return ok;
}

bool AtomicFileWriter::Failed(int number) {
  if (error == 0)
    error = number;
  return false;
}

void AtomicFileWriter::DropTemporary() {
  if (descriptor >= 0)
    close(descriptor);
  descriptor = -1;
  RemoveTemporaryFile(ticket);
}

void AtomicFileWriter::Discard() {
  DropTemporary();
  if (folderDescriptor >= 0)
    close(folderDescriptor);
  folderDescriptor = -1;
  folderPath.clear();
  name.clear();
  std::string().swap(pending);
  declaredSize = kUnknownSize;
  written = 0;
  sent = 0;
  sentToDisk = 0;
  writeback = true;
  permissions = 0;
  inPlace = false;
  failed = false;
}
