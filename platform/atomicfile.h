#ifndef PLATFORM_ATOMICFILE_H
#define PLATFORM_ATOMICFILE_H

#include "platform/bytesink.h"

#include <cstddef>
#include <string>

// Replaces a file so that it is either left as it was or holds all of the new
// content: the content goes to a temporary file beside the target, which is
// renamed over the target only once it is safely on disk.
class AtomicFileWriter : public ByteSink {
public:
  AtomicFileWriter() = default;
  // Without a successful Commit the temporary file is removed.
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  // False, and nothing created, when `path` cannot be written: its folder is
  // missing or not writable, or the file exists and is read-only or is not a
  // regular file.
  bool Open(const char *path);
  // False when the content could not be written; then every later Write and
  // the Commit fail too.
  bool Write(const void *data, std::size_t size) override;
  // Puts the content in place of the target, with the target's permissions
  // (a new file gets the usual ones). On failure the target is untouched.
  bool Commit();

private:
  void Discard();

  std::string targetPath;
  std::string tempPath;
  int descriptor = -1;
  int folderDescriptor = -1;
  unsigned permissions = 0;
  bool failed = false;
};

#endif
