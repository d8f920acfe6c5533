#ifndef BATCH_FORMATS_BOTHATONCE_H
#define BATCH_FORMATS_BOTHATONCE_H

#include <system_error>
#include <thread>

// Runs `second` on a thread of its own while `first` runs on this one, and
// returns once both are done. When `atOnce` is false, or no thread can be
// started, runs both here, one after the other.
template <typename First, typename Second>
void RunBoth(bool atOnce, First &&first, Second &&second) {
  std::thread other;
  if (atOnce) {
    try {
      other = std::thread(second);
    } catch (const std::system_error &) {
    }
  }
  first();
  if (other.joinable())
    other.join();
  else
    second();
}

#endif
