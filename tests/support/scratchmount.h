#ifndef TESTS_SUPPORT_SCRATCHMOUNT_H
#define TESTS_SUPPORT_SCRATCHMOUNT_H

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>

// A small file system of its own for one test: a tmpfs of the given size on
// an existing folder. It is mounted in a mount namespace that only the
// calling thread enters, so nothing outside the test sees it, and it goes
// away with the test's process even when the test dies.
class ScratchMount {
public:
  ScratchMount(const std::string &folder, std::size_t bytes) : folder(folder) {
    const std::string size = "size=" + std::to_string(bytes);
    if (unshare(CLONE_NEWNS) != 0)
      Fail("unshare(CLONE_NEWNS)");
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      Fail("making the mounts private");
    else if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
      Fail("mount -t tmpfs");
    else
      mounted = true;
  }
  ~ScratchMount() {
    if (mounted)
      umount2(folder.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount &) = delete;
  ScratchMount &operator=(const ScratchMount &) = delete;

  // Empty when mounted; otherwise why not, for a skip message.
  const std::string &Problem() const { return problem; }

  bool MakeReadOnly() {
    return mounted && mount(nullptr, folder.c_str(), nullptr,
                            MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

private:
  void Fail(const char *step) {
    problem = std::string(step) + " failed (" + std::strerror(errno) +
              "); mounting needs CAP_SYS_ADMIN";
  }

  std::string folder;
  bool mounted = false;
  std::string problem;
};

#endif
