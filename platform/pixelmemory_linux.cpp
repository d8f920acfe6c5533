#include "platform/pixelmemory.h"

#include <sys/mman.h>

void *AllocatePixelMemory(std::size_t bytes) {
  if (bytes == 0)
    return nullptr;
  void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    return nullptr;
  // Every pixel is about to be drawn, and mapping the pages in one call costs
  // about half of taking one page fault at a time. Only advice: a kernel that
  // cannot do it leaves the faults to the first drawing. Large pages are not
  // asked for: when memory is fragmented, compacting it stalls far longer
  // than they save.
  madvise(memory, bytes, MADV_POPULATE_WRITE);
  return memory;
}

void ReleasePixelMemory(void *memory, std::size_t bytes) {
  if (memory)
    munmap(memory, bytes);
}
