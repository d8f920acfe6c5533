#include "platform/signalsblocked.h"

#include "platform/temporaryfiles.h"

#include <cerrno>
#include <pthread.h>

SignalsBlocked::SignalsBlocked() {
  const sigset_t blocked = SignalsRemovingTemporaryFiles();
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
}

// Keeps errno, which callers give as the reason of the step it guarded.
SignalsBlocked::~SignalsBlocked() {
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
}
