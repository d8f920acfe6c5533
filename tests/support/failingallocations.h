#ifndef TESTS_SUPPORT_FAILINGALLOCATIONS_H
#define TESTS_SUPPORT_FAILINGALLOCATIONS_H

// Makes one allocation fail on purpose, to see what the code does with it:
// once armed with N, the Nth call of operator new from then on throws
// std::bad_alloc, counting the calls on the arming thread only or on every
// other thread only. Disarmed, operator new is the ordinary one.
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

inline std::atomic<long> countdown{0};
inline std::atomic<bool> onThisThread{false};
inline std::atomic<bool> failed{false};
inline thread_local bool arming = false;

inline void Arm(long nth, Counted counted) {
  arming = true;
  onThisThread = counted == Counted::kThisThread;
  failed = false;
  countdown = nth;
}

// Whether the allocation armed for was reached (and failed).
inline bool Disarm() {
  countdown = 0;
  return failed;
}

} // namespace failingallocations

#if !defined(__SANITIZE_ADDRESS__)
void *operator new(std::size_t size) {
  using namespace failingallocations;
  if (countdown.load(std::memory_order_relaxed) > 0 &&
      arming == onThisThread.load(std::memory_order_relaxed) &&
      countdown.fetch_sub(1) == 1) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void *memory = std::malloc(size > 0 ? size : 1))
    return memory;
  throw std::bad_alloc();
}
#endif

#endif
