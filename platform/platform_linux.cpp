/*
 * Answers a few Win32 calls through their POSIX counterparts. The two path lookups copy into the
 * caller's buffer and give the length without the terminator, or 0 when they fail.
 */
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink writes no terminator, so its result is the only mark of where the path ends.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // A path that fills the buffer may have been cut.
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof path)
    return {};
  return std::string(path, static_cast<std::size_t>(length));
}

} // namespace

HMODULE GetModuleHandleA(const char *) { return nullptr; }

DWORD GetModuleFileNameA(HMODULE, char *fileName, DWORD size) {
  if (!fileName || size == 0)
    return 0;
  const std::string path = ExecutablePath();
  // A longer path is cut to leave room for the terminator: with a size of 8, 7 characters are
  // copied.
  const std::size_t length = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), length);
  fileName[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD GetCurrentDirectoryA(DWORD size, char *buffer) {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path))
    return 0;
  const std::size_t length = std::strlen(path);
  if (!buffer || length + 1 > size)
    return 0;
  std::memcpy(buffer, path, length + 1);
  return static_cast<DWORD>(length);
}

int SetCurrentDirectoryA(const char *path) {
  return path && chdir(path) == 0 ? 1 : 0;
}
