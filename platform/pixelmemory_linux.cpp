#include "platform/pixelmemory.h"

#include <algorithm>
#include <sys/mman.h>

namespace {

// The kernel holds the address space's lock for the whole of one call; in
// pieces of this size, threads that make or drop canvases at once (the batch
// tool's workers) take turns instead of waiting for a whole picture.
constexpr std::size_t kPiece = 4 << 20;

void AdviseInPieces(char *memory, std::size_t bytes, int advice) {
  for (std::size_t at = 0; at < bytes; at += kPiece)
    madvise(memory + at, std::min(kPiece, bytes - at), advice);
}

} // namespace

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
  AdviseInPieces(static_cast<char *>(memory), bytes, MADV_POPULATE_WRITE);
  return memory;
}

void ReleasePixelMemory(void *memory, std::size_t bytes) {
  if (!memory)
    return;
  // Freeing the pages first leaves the unmapping, which blocks every thread
  // of the process, with nothing left to free.
  AdviseInPieces(static_cast<char *>(memory), bytes, MADV_DONTNEED);
  munmap(memory, bytes);
}
