#ifndef TESTS_SUPPORT_OUTCOMERANGES_H
#define TESTS_SUPPORT_OUTCOMERANGES_H

#include <cstddef>
#include <string>
#include <vector>

// One step of a walk across a range of conditions, as the walk prints it:
// where it stood (a limit, the allocation failed) and what came of it.
struct WalkedOutcome {
  std::string at;
  std::string outcome;
};

// The steps in the order walked, neighbours of one outcome joined into a
// range: "16-21.25: 6, 21.5: 0".
inline std::string OutcomeRanges(const std::vector<WalkedOutcome> &steps) {
  std::string table;
  for (std::size_t i = 0; i < steps.size();) {
    std::size_t j = i;
    while (j + 1 < steps.size() && steps[j + 1].outcome == steps[i].outcome)
      ++j;
    if (i > 0)
      table += ", ";
    table += steps[i].at;
    if (j > i)
      table.append("-").append(steps[j].at);
    table.append(": ").append(steps[i].outcome);
    i = j + 1;
  }
  return table;
}

#endif
