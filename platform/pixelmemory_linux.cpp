#include "platform/pixelmemory.h"

#include "platform/memorygroups.h"
#include "platform/usableprocessors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The address sanitizer sees past the end of heap blocks only, so in its
// builds a store is an ordinary block and every overrun of one is reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckedMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCheckedMemory = true;
#else
constexpr bool kCheckedMemory = false;
#endif
#else
constexpr bool kCheckedMemory = false;
#endif

// The kernel holds the address space's lock for the whole of one call; in
// pieces of this size, threads that make or drop canvases at once (the batch
// tool's workers) take turns instead of waiting for a whole picture.
constexpr std::size_t kPiece = 4 << 20;

// Filling fresh pages is bound by the kernel's page allocator more than by
// the processors: on a 15-core machine four threads fill a 384 MB store
// three times as fast as one, and more than six are slower again.
constexpr int kFillThreads = 4;

// False when the kernel had no memory for a piece.
bool AdviseInPieces(char *memory, std::size_t bytes, int advice) {
  for (std::size_t at = 0; at < bytes; at += kPiece) {
    if (madvise(memory + at, std::min(kPiece, bytes - at), advice) != 0 &&
        errno == ENOMEM)
      return false;
  }
  return true;
}

// Maps the pages of memory[0, bytes) for writing, the pieces shared out
// among a few threads. False when the kernel had no memory for a piece.
bool PopulateInPieces(char *memory, std::size_t bytes) {
  const std::size_t pieces = (bytes + kPiece - 1) / kPiece;
  const int threads = static_cast<int>(std::min<std::size_t>(
      pieces,
      static_cast<std::size_t>(std::min(UsableProcessors(), kFillThreads))));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto fill = [&] {
    for (std::size_t piece = next++; piece < pieces && !failed;
         piece = next++) {
      const std::size_t at = piece * kPiece;
      if (!AdviseInPieces(memory + at, std::min(kPiece, bytes - at),
                          MADV_POPULATE_WRITE))
        failed = true;
    }
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(fill);
    } catch (const std::exception &) {
      // No more threads to be had: the ones there are share the pieces.
      break;
    }
  }
  fill();
  for (std::thread &helper : helpers)
    helper.join();
  return !failed;
}

std::size_t PageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t PageRoundUp(std::size_t bytes) {
  const std::size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

std::size_t MemAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  std::string unit;
  while (in >> key >> kib >> unit) {
    if (key == "MemAvailable:")
      return static_cast<std::size_t>(kib) * 1024;
  }
  return kUnlimited;
}

std::size_t GroupHeadroom() {
  std::ifstream in("/proc/self/cgroup");
  const std::string membership(std::istreambuf_iterator<char>(in), {});
  return MemoryGroupHeadroom(membership, "/sys/fs/cgroup");
}

void UnmapStore(void *memory, std::size_t bytes) {
  // Freeing the pages first leaves the unmapping, which blocks every thread
  // of the process, with nothing left to free.
  AdviseInPieces(static_cast<char *>(memory), bytes, MADV_DONTNEED);
  munmap(memory, bytes);
}

void *MapStore(std::size_t bytes) {
  void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    return nullptr;
  // Every pixel is about to be drawn, and mapping the pages in one call costs
  // about half of taking one page fault at a time. Only advice: a kernel that
  // cannot do it leaves the faults to the first drawing. Large pages are not
  // asked for: when memory is fragmented, compacting it stalls far longer
  // than they save.
  if (!PopulateInPieces(static_cast<char *>(memory), bytes)) {
    UnmapStore(memory, bytes);
    return nullptr;
  }
  return memory;
}

} // namespace

std::size_t AvailablePixelMemory() {
  return std::min(MemAvailable(), GroupHeadroom());
}

void *AllocatePixelMemory(std::size_t bytes) {
  if (bytes == 0 || bytes > AvailablePixelMemory())
    return nullptr;
  return kCheckedMemory ? std::calloc(bytes, 1) : MapStore(bytes);
}

bool ResizePixelMemory(void *memory, std::size_t usedBytes,
                       std::size_t wantedBytes) {
  if (kCheckedMemory || !memory)
    return true;
  char *const bytes = static_cast<char *>(memory);
  const std::size_t used = PageRoundUp(usedBytes);
  const std::size_t wanted = PageRoundUp(wantedBytes);
  if (wanted <= used) {
    AdviseInPieces(bytes + wanted, used - wanted, MADV_DONTNEED);
    return true;
  }
  if (wanted - used > AvailablePixelMemory())
    return false;
  if (PopulateInPieces(bytes + used, wanted - used))
    return true;
  AdviseInPieces(bytes + used, wanted - used, MADV_DONTNEED);
  return false;
}

void ReleasePixelMemory(void *memory, std::size_t bytes) {
  if (!memory)
    return;
  if (kCheckedMemory)
    std::free(memory);
  else
    UnmapStore(memory, bytes);
}
