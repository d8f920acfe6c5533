#ifndef PLATFORM_SEEKABLEFILESOURCE_H
#define PLATFORM_SEEKABLEFILESOURCE_H

#include "platform/bytesource.h"

#include <cstddef>
#include <cstdint>

// Reads an open regular file front to back, and also at any offset from
// several threads at once; it closes the file when it goes.
class SeekableFileSource : public ByteSource {
public:
  explicit SeekableFileSource(int descriptor) : descriptor(descriptor) {}
  ~SeekableFileSource() override;
  SeekableFileSource(const SeekableFileSource &) = delete;
  SeekableFileSource &operator=(const SeekableFileSource &) = delete;

  // From where the last Read ended; once one gives fewer bytes than asked
  // for, every later one gives 0.
  std::size_t Read(void *data, std::size_t size) override;
  // Up to `size` bytes at `offset`, whatever Read has done; fewer only at the
  // end of the file or after a read error.
  std::size_t ReadAt(void *data, std::size_t size, std::uint64_t offset) const;
  // The file's size now; 0 when it cannot be learnt.
  std::uint64_t Size() const;

private:
  int descriptor;
  std::uint64_t offset = 0;
  bool ended = false;
};

#endif
