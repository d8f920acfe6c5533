#ifndef PLATFORM_FILEBYTESOURCE_H
#define PLATFORM_FILEBYTESOURCE_H

#include "platform/bytesource.h"

// Reads an open file descriptor, which it closes when it goes.
class FileByteSource : public ByteSource {
public:
  explicit FileByteSource(int descriptor) : descriptor(descriptor) {}
  ~FileByteSource() override;
  FileByteSource(const FileByteSource &) = delete;
  FileByteSource &operator=(const FileByteSource &) = delete;

  std::size_t Read(void *data, std::size_t size) override;

private:
  int descriptor;
};

#endif
