#ifndef TESTS_SUPPORT_OTHERUSER_H
#define TESTS_SUPPORT_OTHERUSER_H

#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A second user for the tests, which run as root: user and group "nobody".
constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child as `user` (and the group of the same number)
// and gives whether it returned true. Root stays root. The parent must be
// root to become another user.
template <typename Body> bool RunAs(uid_t user, Body body) {
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    if (user != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
      _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The first folder on the way to `path` that a user other than its owner
// and group cannot pass through, or "" when there is none. A second user's
// test fails for that folder, not for the code, when the temporary directory
// is private (mode 0700, as mktemp -d makes it).
inline std::string FolderClosedToOthers(const std::string &path) {
  for (std::string folder = path; !folder.empty();) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
      return folder;
    const std::size_t slash = folder.find_last_of('/');
    folder =
        slash == 0 || slash == std::string::npos ? "" : folder.substr(0, slash);
  }
  return "";
}

#endif
