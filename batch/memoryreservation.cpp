/*
 * Keeps `held` equal to what was taken from the budget, so that the destructor gives back exactly
 * that.
 */
#include "batch/memoryreservation.h"

#include "batch/memorybudget.h"

bool MemoryReservation::Take(std::uint64_t bytes) {
  // Comes before the wait, so a Take that fails leaves nothing held.
  Release();
  if (!budget.Reserve(bytes))
    return false;
  held = bytes;
  return true;
}

bool MemoryReservation::GrowTo(std::uint64_t bytes) {
  if (bytes <= held)
    return true;
  if (!budget.TryReserve(bytes - held))
    return false;
  held = bytes;
  return true;
}

void MemoryReservation::ShrinkTo(std::uint64_t bytes) {
  if (bytes >= held)
    return;
  budget.Release(held - bytes);
  held = bytes;
}

std::uint64_t MemoryReservation::Total() const { return budget.Total(); }
