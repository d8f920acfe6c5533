/*
 * Serves memory from the heap and, when that fails, from a linked list of blocks set aside
 * beforehand. Each block is handed out front to back and counts its live pieces; freed pieces are
 * not reused. A free finds the owning block by address, and a block outlives its reserve until its
 * last piece is returned. One mutex guards the list and the blocks' counters.
 */
#include "batch/formats/quantizermemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

struct QuantizerReserve::Block {
  std::uint8_t *base = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;
  // Pieces served and not freed yet.
  std::size_t live = 0;
  // Its reserve has gone: the block goes with its last piece.
  bool abandoned = false;
  Block *next = nullptr;
};

namespace {

using Block = QuantizerReserve::Block;

std::mutex reservesLock;
Block *reserves = nullptr;
// Whether any piece was ever served from a reserve: until then every free
// is the heap's.
std::atomic<bool> served{false};

// As malloc aligns.
constexpr std::size_t kAlignment = alignof(std::max_align_t);

// Unlinks and frees `block`; with reservesLock held.
void Drop(Block *block) {
  for (Block **link = &reserves; *link; link = &(*link)->next)
    if (*link == block) {
      *link = block->next;
      break;
    }
  std::free(block->base);
  std::free(block);
}

} // namespace

void *QuantizerAllocate(std::size_t bytes) {
  if (void *memory = std::malloc(bytes))
    return memory;
  // Rounding up keeps `used` a multiple of the alignment, so each piece starts aligned: with an
  // alignment of 16, 20 bytes take 32.
  const std::size_t rounded =
      (bytes + kAlignment - 1) / kAlignment * kAlignment;
  const std::lock_guard<std::mutex> locked(reservesLock);
  for (Block *block = reserves; block; block = block->next) {
    if (block->abandoned || block->size - block->used < rounded)
      continue;
    void *piece = block->base + block->used;
    block->used += rounded;
    ++block->live;
    served.store(true, std::memory_order_release);
    return piece;
  }
  return nullptr;
}

void QuantizerFree(void *memory) {
  if (!memory)
    return;
  // The flag is set before a piece is handed out, so whoever holds one sees it set; otherwise the
  // lock is skipped.
  if (served.load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> locked(reservesLock);
    const auto *byte = static_cast<const std::uint8_t *>(memory);
    for (Block *block = reserves; block; block = block->next) {
      if (byte < block->base || byte >= block->base + block->size)
        continue;
      if (--block->live == 0 && block->abandoned)
        Drop(block);
      return;
    }
  }
  std::free(memory);
}

QuantizerReserve::QuantizerReserve(std::size_t bytes) {
  // malloc rather than new, so that a shortage leaves the reserve not held instead of throwing.
  auto *made = static_cast<Block *>(std::malloc(sizeof(Block)));
  if (!made)
    return;
  *made = Block{};
  made->base = static_cast<std::uint8_t *>(std::malloc(bytes));
  if (!made->base) {
    std::free(made);
    return;
  }
  made->size = bytes;
  const std::lock_guard<std::mutex> locked(reservesLock);
  made->next = reserves;
  reserves = made;
  block = made;
}

QuantizerReserve::~QuantizerReserve() {
  if (!block)
    return;
  const std::lock_guard<std::mutex> locked(reservesLock);
  // The block stays listed while pieces are live, so that QuantizerFree can still find it, but
  // QuantizerAllocate passes it over.
  block->abandoned = true;
  if (block->live == 0)
    Drop(block);
}
