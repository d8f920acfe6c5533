#ifndef BATCH_MEMORYRESERVATION_H
#define BATCH_MEMORYRESERVATION_H

#include <cstdint>

class MemoryBudget;

// The share of a MemoryBudget that one pair holds, given back when it goes.
// It waits for memory only while it holds none, so that two holders can
// never wait for each other.
class MemoryReservation {
public:
  explicit MemoryReservation(MemoryBudget &budget) : budget(budget) {}
  ~MemoryReservation() { Release(); }
  MemoryReservation(const MemoryReservation &) = delete;
  MemoryReservation &operator=(const MemoryReservation &) = delete;

  // Gives back what it holds, then waits for `bytes`. False at once when
  // they are more than the whole budget.
  bool Take(std::uint64_t bytes);
  // Holds `bytes` in all without waiting: true when it holds as much
  // already, or when what is missing is free now.
  bool GrowTo(std::uint64_t bytes);
  // Gives back what it holds beyond `bytes`.
  void ShrinkTo(std::uint64_t bytes);
  void Release() { ShrinkTo(0); }

  std::uint64_t Held() const { return held; }
  // The whole budget, the most that Take can ever give.
  std::uint64_t Total() const;

private:
  MemoryBudget &budget;
  std::uint64_t held = 0;
};

#endif
