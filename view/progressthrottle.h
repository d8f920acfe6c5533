#ifndef VIEW_PROGRESSTHROTTLE_H
#define VIEW_PROGRESSTHROTTLE_H

#include <chrono>

// How often a long row-by-row job refreshes the screen: at most about 60
// times a second, so that showing progress costs little next to the work,
// and not at all in the first tenth of a second, which no one sees as a wait.
struct ProgressPace {
  std::chrono::milliseconds firstAfter{100};
  std::chrono::milliseconds every{16};
};

// Says when a long job should refresh the screen, at the pace it is given.
// The job shows its final state itself once it is done.
class ProgressThrottle {
public:
  explicit ProgressThrottle(const ProgressPace &pace = {})
      : every(pace.every),
        next(std::chrono::steady_clock::now() + pace.firstAfter) {}

  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next)
      return false;
    next = now + every;
    return true;
  }

private:
  std::chrono::milliseconds every;
  std::chrono::steady_clock::time_point next;
};

#endif
