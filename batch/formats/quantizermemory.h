#ifndef BATCH_FORMATS_QUANTIZERMEMORY_H
#define BATCH_FORMATS_QUANTIZERMEMORY_H

#include <cstddef>

// libimagequant writes through some of the allocations it makes while it
// builds a histogram without checking them, so that one that fails (under
// an address-space limit, say) crashes the tool. Its allocations are made
// here instead: from the heap, and when the heap has nothing left, from the
// reserves that the quantizing encoders hold.
void *QuantizerAllocate(std::size_t bytes);
void QuantizerFree(void *memory);

// Memory set aside, untouched, for the quantizer while this lives; what it
// served stays until that is freed.
class QuantizerReserve {
public:
  explicit QuantizerReserve(std::size_t bytes);
  QuantizerReserve(const QuantizerReserve &) = delete;
  QuantizerReserve &operator=(const QuantizerReserve &) = delete;
  ~QuantizerReserve();

  // False when there was no memory for the reserve.
  bool Held() const { return block != nullptr; }

  struct Block;

private:
  Block *block = nullptr;
};

#endif
