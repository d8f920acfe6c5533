#include "batch/memorybudget.h"

bool MemoryBudget::Reserve(std::uint64_t bytes) {
  if (bytes > total)
    return false;
  std::unique_lock lock(mutex);
  released.wait(lock, [&] { return free >= bytes; });
  free -= bytes;
  return true;
}

void MemoryBudget::Release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex);
    free += bytes;
  }
  released.notify_all();
}
