/*
 * Shares out a number of bytes under one mutex, serving waiting reservations strictly by ticket.
 */
#include "batch/memorybudget.h"

bool MemoryBudget::Reserve(std::uint64_t bytes) {
  if (bytes > total)
    return false;
  // Nothing to take, so it need not queue behind those that wait.
  if (bytes == 0)
    return true;
  {
    std::unique_lock lock(mutex);
    const std::uint64_t ticket = nextTicket++;
    // Both conditions matter: a small request that would fit still waits while an earlier ticket
    // is being served.
    released.wait(lock, [&] { return serving == ticket && free >= bytes; });
    free -= bytes;
    ++serving;
  }
  // The next in line may fit in what is left.
  released.notify_all();
  return true;
}

bool MemoryBudget::TryReserve(std::uint64_t bytes) {
  const std::lock_guard lock(mutex);
  if (free < bytes)
    return false;
  free -= bytes;
  return true;
}

void MemoryBudget::Release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex);
    free += bytes;
  }
  // Wakes every waiter, since only the one whose ticket is being served can go on and a single
  // wake-up might reach another.
  released.notify_all();
}

int MemoryBudget::Waiting() const {
  const std::lock_guard lock(mutex);
  return static_cast<int>(nextTicket - serving);
}
