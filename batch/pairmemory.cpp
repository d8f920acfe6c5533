/*
 * Adds up needs by stage; memory of different stages is not held together, so stages are compared,
 * not summed.
 */
#include "batch/pairmemory.h"

#include <algorithm>

void PairMemory::Add(Stage stage, std::uint64_t bytes, std::string files,
                     std::string detail) {
  if (bytes > 0)
    needs.push_back({stage, bytes, std::move(files), std::move(detail)});
}

std::uint64_t PairMemory::From(Stage first) const {
  std::uint64_t sums[kEncoding + 1] = {};
  for (const Need &need : needs)
    sums[need.stage] += need.bytes;
  // Sums of 30, 50 and 20 give 50 from kDecoding on, but 20 from kEncoding on.
  return *std::max_element(sums + first, sums + kEncoding + 1);
}

// The pointer leads into `needs`, so a later Add may invalidate it.
const PairMemory::Need *PairMemory::FirstBeyond(std::uint64_t available) const {
  std::uint64_t sums[kEncoding + 1] = {};
  for (const Need &need : needs) {
    sums[need.stage] += need.bytes;
    if (sums[need.stage] > available)
      return &need;
  }
  return nullptr;
}
