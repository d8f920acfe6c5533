#ifndef PLATFORM_BYTESOURCE_H
#define PLATFORM_BYTESOURCE_H

#include <cstddef>

// Where a reader takes its bytes from, front to back: an open file or a span
// of memory.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Copies up to `size` bytes into `data` and gives how many; fewer only at
  // the end or after a read error, after which every call gives 0.
  virtual std::size_t Read(void *data, std::size_t size) = 0;
};

#endif
