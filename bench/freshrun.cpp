// Runs a program in a process of its own, waits for it, and writes how long
// it ran and its peak resident size to the descriptor named first:
// "SECONDS KIB\n". A process keeps across exec the peak of the one it was
// started from when that shared its memory (as posix_spawn's does), so a
// benchmark holding large pictures starts its programs through this small
// one, whose own peak is far below theirs.
//
//   lumivex_freshrun FD PROGRAM [ARGUMENT...]
//
// The exit status is the program's, or 128 plus the signal that ended it.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lumivex_freshrun FD PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int report = std::atoi(argv[1]);
  if (fcntl(report, F_SETFD, FD_CLOEXEC) != 0) {
    std::perror("lumivex_freshrun: report descriptor");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int error =
      posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ);
  if (error != 0) {
    std::fprintf(stderr, "lumivex_freshrun: cannot start %s: %s\n", argv[2],
                 std::strerror(error));
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  dprintf(report, "%.6f %ld\n", seconds, usage.ru_maxrss);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
