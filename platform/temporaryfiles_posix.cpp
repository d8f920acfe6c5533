#include "platform/temporaryfiles.h"

#include "platform/signalsblocked.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Two saves at once for each of the batch tool's 1024 workers at most, with
// room to spare.
constexpr int kSlots = 4096;
constexpr std::size_t kMaxName = 256;

// kBusy: the slot's owner is making, renaming or removing its file, with the
// signals blocked on its thread. kListed: the file is there under the
// slot's name. kRemoving: a handler has taken the slot. The handler reads a
// slot only once it has taken it from kListed, so it reads none half
// written, and it needs no lock.
enum SlotState : int { kFree, kBusy, kListed, kRemoving };

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free &&
                  std::atomic<unsigned long long>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

struct Slot {
  std::atomic<int> state{kFree};
  int folder = 0;
  char name[kMaxName] = {};
};

Slot slots[kSlots];
// Set by the first handler to run; from then on only it touches the files.
std::atomic<bool> ending{false};
// The handled signals, bit `signal - 1` for each.
std::atomic<unsigned long long> handledSignals{0};

// The process is ending on another thread, which is removing the files.
[[noreturn]] void AwaitTheEnd() {
  for (;;)
    pause();
}

// Called right after the slot became kBusy. Once the process is ending, the
// handler may already have passed the slot: it is given back as it was and
// nothing more is done to its file.
void GoOnUnlessEnding(Slot &slot, int before) {
  if (!ending.load())
    return;
  slot.state.store(before);
  AwaitTheEnd();
}

void TakeListed(Slot &slot) {
  int listed = kListed;
  // Only a handler takes a listed slot from its owner.
  if (!slot.state.compare_exchange_strong(listed, kBusy))
    AwaitTheEnd();
  GoOnUnlessEnding(slot, kListed);
}

// Only async-signal-safe calls; `ending` set by the caller.
void RemoveListedFiles() {
  for (Slot &slot : slots) {
    // A step under way on another thread ends first; none starts any more.
    for (;;) {
      int listed = kListed;
      if (slot.state.compare_exchange_strong(listed, kRemoving)) {
        unlinkat(slot.folder, slot.name, 0);
        break;
      }
      if (listed != kBusy)
        break;
    }
  }
}

// Only async-signal-safe calls. The process ends here: the handler never
// returns, so a save in progress never sees its file vanish.
extern "C" void RemoveFilesAndEnd(int signal) {
  // A signal that lands on another thread meanwhile leaves it to the first.
  if (ending.exchange(true))
    AwaitTheEnd();
  RemoveListedFiles();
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

extern "C" void RemoveFilesAtExit() {
  if (!ending.exchange(true))
    RemoveListedFiles();
}

} // namespace

bool RemoveTemporaryFilesAtExit() {
  return std::atexit(RemoveFilesAtExit) == 0;
}

int CreateTemporaryFile(int folderDescriptor, const char *name, int flags,
                        unsigned mode, int &ticket) {
  ticket = -1;
  const std::size_t length = std::strlen(name);
  if (length >= kMaxName) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const SignalsBlocked blocked;
  for (int index = 0; index < kSlots; ++index) {
    Slot &slot = slots[index];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kBusy))
      continue;
    GoOnUnlessEnding(slot, kFree);
    slot.folder = folderDescriptor;
    std::memcpy(slot.name, name, length + 1);
    const int descriptor =
        openat(folderDescriptor, name, flags | O_CREAT | O_EXCL, mode);
    slot.state.store(descriptor >= 0 ? kListed : kFree);
    if (descriptor >= 0)
      ticket = index;
    return descriptor;
  }
  errno = EMFILE;
  return -1;
}

bool RenameTemporaryFile(int &ticket, const char *target) {
  if (ticket < 0 || ticket >= kSlots) {
    errno = EINVAL;
    return false;
  }
  Slot &slot = slots[ticket];
  const SignalsBlocked blocked;
  TakeListed(slot);
  const bool renamed =
      renameat(slot.folder, slot.name, slot.folder, target) == 0;
  slot.state.store(renamed ? kFree : kListed);
  if (renamed)
    ticket = -1;
  return renamed;
}

void RemoveTemporaryFile(int &ticket) {
  if (ticket < 0 || ticket >= kSlots)
    return;
  Slot &slot = slots[ticket];
  const SignalsBlocked blocked;
  TakeListed(slot);
  unlinkat(slot.folder, slot.name, 0);
  slot.state.store(kFree);
  ticket = -1;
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
    handledSignals.fetch_or(1ull << (signal - 1));
  }
  return true;
}

sigset_t SignalsRemovingTemporaryFiles() {
  sigset_t handled;
  sigemptyset(&handled);
  const unsigned long long bits = handledSignals.load();
  for (int signal = 1; signal <= 64; ++signal)
    if (bits & 1ull << (signal - 1))
      sigaddset(&handled, signal);
  return handled;
}
