#include "platform/temporaryfiles.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// More than the saves a batch run with one worker per core has open at once.
constexpr int kSlots = 256;
constexpr std::size_t kMaxName = 256;

// A slot is filled while it is kFilling, which only its filler sees, and read
// by a signal handler only once it has taken it from kListed to kRemoving;
// so the handler reads a slot without locks, and never one half written.
enum SlotState : int { kFree, kFilling, kListed, kRemoving };

static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[kMaxName] = {};
};

Slot slots[kSlots];

// Only async-signal-safe calls. The process ends here: the handler never
// returns, so a save in progress never sees its file vanish.
extern "C" void RemoveFilesAndEnd(int signal) {
  for (Slot &slot : slots) {
    int listed = kListed;
    if (slot.state.compare_exchange_strong(listed, kRemoving))
      unlinkat(slot.folder, slot.name, 0);
  }
  struct sigaction original = {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  sigaction(signal, &original, nullptr);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signal);
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
}

} // namespace

int RememberTemporaryFile(int folderDescriptor, const char *name) {
  const std::size_t length = std::strlen(name);
  if (length >= kMaxName)
    return -1;
  for (int ticket = 0; ticket < kSlots; ++ticket) {
    Slot &slot = slots[ticket];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling))
      continue;
    slot.folder = folderDescriptor;
    std::memcpy(slot.name, name, length + 1);
    slot.state.store(kListed);
    return ticket;
  }
  return -1;
}

void ForgetTemporaryFile(int ticket) {
  if (ticket < 0 || ticket >= kSlots)
    return;
  // A handler that has taken the slot is ending the process; it keeps it.
  int listed = kListed;
  slots[ticket].state.compare_exchange_strong(listed, kFree);
}

bool RemoveTemporaryFilesOnSignals(std::initializer_list<int> signals) {
  // While one of them is handled the others wait, so that a second signal
  // cannot end the process before the first has removed every file.
  sigset_t all;
  sigemptyset(&all);
  for (const int signal : signals)
    sigaddset(&all, signal);
  for (const int signal : signals) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) != 0)
      return false;
    // Such as SIGHUP under nohup: the process is meant to go on.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
      continue;
    struct sigaction handler = {};
    handler.sa_handler = RemoveFilesAndEnd;
    handler.sa_mask = all;
    handler.sa_flags = SA_RESTART;
    if (sigaction(signal, &handler, nullptr) != 0)
      return false;
  }
  return true;
}
