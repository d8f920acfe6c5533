/*
 * Hands out the span through a pointer that each Read moves forward until it meets the end.
 */
#ifndef PLATFORM_MEMORYBYTESOURCE_H
#define PLATFORM_MEMORYBYTESOURCE_H

#include "platform/bytesource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Reads a span of memory that outlives it.
class MemoryByteSource : public ByteSource {
public:
  MemoryByteSource(const std::uint8_t *data, std::size_t size)
      : next(data), end(data + size) {}

  std::size_t Read(void *data, std::size_t size) override {
    // With 3 bytes left, a Read of 8 gives 3, and the next gives 0.
    const std::size_t count =
        std::min(size, static_cast<std::size_t>(end - next));
    if (count > 0)
      std::memcpy(data, next, count);
    next += count;
    return count;
  }

private:
  const std::uint8_t *next;
  const std::uint8_t *end;
};

#endif
