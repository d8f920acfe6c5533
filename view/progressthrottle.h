#ifndef VIEW_PROGRESSTHROTTLE_H
#define VIEW_PROGRESSTHROTTLE_H

#include <chrono>

// How often a long row-by-row job refreshes the screen: at most about 60
// times a second, so that showing progress costs little next to the work,
// and not at all in the first tenth of a second, which no one sees as a wait.
struct ProgressPace {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds firstAfter{100};
  std::chrono::milliseconds every{16};
  // The clock the pace keeps to; tests give one of their own.
  Clock::time_point (*now)() = [] { return Clock::now(); };
};

// Says when a long job should refresh the screen, at the pace it is given.
// The job shows its final state itself once it is done.
class ProgressThrottle {
public:
  explicit ProgressThrottle(const ProgressPace &pace = {})
      : every(pace.every), now(pace.now), next(now() + pace.firstAfter) {}

  bool Due() {
    const ProgressPace::Clock::time_point time = now();
    if (time < next)
      return false;
    next = time + every;
    return true;
  }

private:
  std::chrono::milliseconds every;
  ProgressPace::Clock::time_point (*now)();
  ProgressPace::Clock::time_point next;
};

#endif
