#ifndef PLATFORM_SIGNALSBLOCKED_H
#define PLATFORM_SIGNALSBLOCKED_H

#include <csignal>

// Blocks the signals that remove the temporary files (see temporaryfiles.h)
// on the calling thread while it lives. Threads started meanwhile keep them
// blocked for good, so that the handler runs on a thread of the caller's
// choosing; a signal that comes meanwhile waits until they are unblocked.
class SignalsBlocked {
public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked &) = delete;
  SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
  sigset_t previous;
};

#endif
