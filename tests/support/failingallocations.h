#ifndef TESTS_SUPPORT_FAILINGALLOCATIONS_H
#define TESTS_SUPPORT_FAILINGALLOCATIONS_H

// Makes allocations fail on purpose, to see what the code does with it: once
// armed with N, the Nth call of operator new from then on throws
// std::bad_alloc, and with kFromThenOn every later one too, counting the
// calls on the arming thread only or on every other thread only. Disarmed,
// operator new is the ordinary one.
//
// Include it in one source file of a test program only: it replaces the
// program's operator new. The address sanitizer brings its own, and no
// allocation is failed in its builds.

#include <atomic>
#include <cstdlib>
#include <new>

namespace failingallocations {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAvailable = false;
#else
constexpr bool kAvailable = true;
#endif

enum class Counted { kThisThread, kOtherThreads };
enum class Failing { kOnce, kFromThenOn };

inline std::atomic<bool> armed{false};
inline std::atomic<long> countdown{0};
inline std::atomic<bool> onThisThread{false};
inline std::atomic<bool> fromThenOn{false};
inline std::atomic<bool> failed{false};
inline thread_local bool arming = false;

inline void Arm(long nth, Counted counted, Failing failing = Failing::kOnce) {
  arming = true;
  onThisThread = counted == Counted::kThisThread;
  fromThenOn = failing == Failing::kFromThenOn;
  failed = false;
  countdown = nth;
  armed = true;
}

// Whether the allocation armed for was reached (and failed).
inline bool Disarm() {
  armed = false;
  return failed;
}

} // namespace failingallocations

#if !defined(__SANITIZE_ADDRESS__)
void *operator new(std::size_t size) {
  using namespace failingallocations;
  if (armed.load(std::memory_order_relaxed) &&
      arming == onThisThread.load(std::memory_order_relaxed)) {
    const long left = countdown.fetch_sub(1);
    if (left == 1 || (left < 1 && fromThenOn)) {
      failed = true;
      throw std::bad_alloc();
    }
  }
  if (void *memory = std::malloc(size > 0 ? size : 1))
    return memory;
  throw std::bad_alloc();
}
#endif

#endif
