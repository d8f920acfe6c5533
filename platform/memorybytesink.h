/*
 * Appends each write to one growing string, in which Rewrite replaces bytes without changing the
 * length.
 */
#ifndef PLATFORM_MEMORYBYTESINK_H
#define PLATFORM_MEMORYBYTESINK_H

#include "platform/bytesink.h"

#include <cstdint>
#include <string>

// Collects what is written in memory.
class MemoryByteSink : public ByteSink {
public:
  bool Write(const void *data, std::size_t size) override {
    bytes.append(static_cast<const char *>(data), size);
    return true;
  }
  bool Rewritable() const override { return true; }
  bool Rewrite(std::uint64_t offset, const void *data,
               std::size_t size) override {
    // Subtracting avoids overflow in offset + size: with 10 bytes held, offset 8 allows at most 2.
    if (offset > bytes.size() || size > bytes.size() - offset)
      return false;
    bytes.replace(offset, size, static_cast<const char *>(data), size);
    return true;
  }

  std::string bytes;
};

#endif
