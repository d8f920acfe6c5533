#ifndef BATCH_MEMORYBUDGET_H
#define BATCH_MEMORYBUDGET_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The picture memory that the workers of one run share. A worker reserves
// what a pair will take before it reads or makes anything of it, so that
// together they never take more than the budget, whatever the sizes of their
// pairs.
class MemoryBudget {
public:
  explicit MemoryBudget(std::uint64_t bytes) : free(bytes), total(bytes) {}

  // Waits until `bytes` are free and takes them; reservations that wait are
  // served in the order they were asked for, so a large one is not passed
  // over for ever by smaller ones. False at once when they are more than the
  // whole budget, which no wait can give.
  bool Reserve(std::uint64_t bytes);
  // Takes `bytes` only if they are free now, whoever waits: for a holder
  // that must either go on or give back what it holds.
  bool TryReserve(std::uint64_t bytes);
  void Release(std::uint64_t bytes);

  std::uint64_t Total() const { return total; }
  // How many reservations wait now.
  int Waiting() const;

private:
  mutable std::mutex mutex;
  std::condition_variable released;
  std::uint64_t free;
  const std::uint64_t total;
  // Each waiting reservation has a ticket; the one being served may take
  // the memory once enough is free.
  std::uint64_t nextTicket = 0;
  std::uint64_t serving = 0;
};

#endif
