#ifndef BATCH_MEMORYBUDGET_H
#define BATCH_MEMORYBUDGET_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The picture memory that the workers of one run share. A worker reserves
// what its canvases will take before it makes them, so that together they
// never take more than the budget, whatever the sizes of their pairs.
class MemoryBudget {
public:
  explicit MemoryBudget(std::uint64_t bytes) : free(bytes), total(bytes) {}

  // Waits until `bytes` are free and takes them. False at once when they are
  // more than the whole budget, which no wait can give.
  bool Reserve(std::uint64_t bytes);
  void Release(std::uint64_t bytes);

private:
  std::mutex mutex;
  std::condition_variable released;
  std::uint64_t free;
  const std::uint64_t total;
};

#endif
