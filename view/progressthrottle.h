#ifndef VIEW_PROGRESSTHROTTLE_H
#define VIEW_PROGRESSTHROTTLE_H

#include <chrono>

// Says when a long row-by-row job should refresh the screen: at most about
// 60 times a second, so that showing progress costs little next to the work,
// and not at all in the first tenth of a second, which no one sees as a wait.
// The job shows its final state itself once it is done.
class ProgressThrottle {
public:
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next)
      return false;
    next = now + kInterval;
    return true;
  }

private:
  static constexpr std::chrono::milliseconds kFirstAfter{100};
  static constexpr std::chrono::milliseconds kInterval{16};
  std::chrono::steady_clock::time_point next =
      std::chrono::steady_clock::now() + kFirstAfter;
};

#endif
