#ifndef PLATFORM_BYTESINK_H
#define PLATFORM_BYTESINK_H

#include <cstddef>
#include <cstdint>

// Where a writer sends its bytes, front to back: a file being saved, the
// standard output, or memory.
class ByteSink {
public:
  virtual ~ByteSink() = default;
  // False when the bytes could not all be taken; every later call fails too.
  virtual bool Write(const void *data, std::size_t size) = 0;
  // Whether Rewrite can change bytes already written: a file, memory; not a
  // pipe.
  virtual bool Rewritable() const { return false; }
  // Writes `size` bytes over those written at `offset` (0 is the first byte
  // this sink was given), all of which must have been written; false when
  // they cannot be changed.
  virtual bool Rewrite(std::uint64_t offset, const void *data,
                       std::size_t size) {
    (void)offset, (void)data, (void)size;
    return false;
  }
};

#endif
