#ifndef TESTS_SUPPORT_SHELLSTATUS_H
#define TESTS_SUPPORT_SHELLSTATUS_H

#include <sys/wait.h>

// A child's status, as waitpid gives it, as a shell gives it: its exit
// status, or 128 + N for a child killed by signal N.
inline int ShellStatus(int waited) {
  return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

#endif
