#ifndef BATCH_FORMATS_BOTHATONCE_H
#define BATCH_FORMATS_BOTHATONCE_H

#include <exception>
#include <system_error>
#include <thread>

// Runs `second` on a thread of its own while `first` runs on this one, and
// returns once both are done. When `atOnce` is false, or no thread can be
// started, runs both here, one after the other. What either throws is thrown
// here once both have ended, `first`'s before `second`'s; run one after the
// other, `second` is not run after `first` threw.
template <typename First, typename Second>
void RunBoth(bool atOnce, First &&first, Second &&second) {
  std::exception_ptr secondFailure;
  std::thread other;
  if (atOnce) {
    try {
      other = std::thread([&] {
        try {
          second();
        } catch (...) {
          secondFailure = std::current_exception();
        }
      });
    } catch (const std::system_error &) {
    }
  }
  std::exception_ptr firstFailure;
  try {
    first();
  } catch (...) {
    firstFailure = std::current_exception();
  }
  const bool apart = other.joinable();
  if (apart)
    other.join();
  if (firstFailure)
    std::rethrow_exception(firstFailure);
  if (secondFailure)
    std::rethrow_exception(secondFailure);
  if (!apart)
    second();
}

#endif
