#ifndef PLATFORM_FILEBYTESINK_H
#define PLATFORM_FILEBYTESINK_H

#include "platform/bytesink.h"

// Writes to an open file descriptor that someone else owns, such as the
// standard output.
class FileByteSink : public ByteSink {
public:
  explicit FileByteSink(int descriptor) : descriptor(descriptor) {}

  bool Write(const void *data, std::size_t size) override;
  // The system's error number for the write that failed; 0 when none did.
  int Error() const { return error; }

private:
  int descriptor;
  bool failed = false;
  int error = 0;
};

#endif
