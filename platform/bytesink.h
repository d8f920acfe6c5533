#ifndef PLATFORM_BYTESINK_H
#define PLATFORM_BYTESINK_H

#include <cstddef>

// Where a writer sends its bytes, front to back: a file being saved, the
// standard output, or memory.
class ByteSink {
public:
  virtual ~ByteSink() = default;
  // False when the bytes could not all be taken; every later call fails too.
  virtual bool Write(const void *data, std::size_t size) = 0;
};

#endif
