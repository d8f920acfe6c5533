#ifndef PLATFORM_ATOMICFILE_H
#define PLATFORM_ATOMICFILE_H

#include "platform/bytesink.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

// Saves a file so that it stays the same file, with its owner, group,
// permissions and other hard links.
//
// The content goes to a temporary file beside the target, which is renamed
// over the target only once it is on disk: after a failure the target holds
// its old content or all of the new. A target that has other hard links,
// whose owner or group the saver cannot give a new file, or whose folder
// takes no new file, is written in place instead, when the saver may write
// it. Its space is reserved first, so that a full disk fails the save before
// a byte is overwritten (a new file's space only where the disk is short of
// room); but a save in place that fails later (a disk error,
// a killed process) leaves the file partly new.
class AtomicFileWriter : public ByteSink {
public:
  static constexpr std::uint64_t kUnknownSize = UINT64_MAX;

  AtomicFileWriter() = default;
  // Without a successful Commit the temporary file is removed.
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  // False, and nothing created or changed, when `path` cannot be written: its
  // folder is missing, the file exists and is read-only or is not a regular
  // file, it is a new file in a folder the saver cannot write, or a link or
  // file that another user planted in a shared folder such as /tmp. Give the
  // size of the whole content when it is known: then a full disk fails here,
  // and Write takes no more than that. Without it, content that is to be
  // written in place is held in memory until the Commit.
  bool Open(const char *path, std::uint64_t finalSize = kUnknownSize);
  // The last Open failed only because the disk had no room for the size it
  // was given: the file could be made, but not written.
  bool OutOfSpace() const { return outOfSpace; }
  // The system's error number for the first call that failed since the last
  // Open (EACCES for a file refused by the rules above); 0 when none did.
  int Error() const { return error; }
  // False when the content could not be written; then every later Write and
  // the Commit fail too.
  bool Write(const void *data, std::size_t size) override;
  // Bytes already written may be written again, before the Commit.
  bool Rewritable() const override { return true; }
  bool Rewrite(std::uint64_t offset, const void *data,
               std::size_t size) override;
  // Makes the content the file's. On failure, which includes fewer bytes
  // written than Open was given, a target being replaced is untouched.
  bool Commit();

private:
  enum Outcome { kOpened, kUseInPlace, kFailed };

  Outcome OpenReplacement(const struct stat *existing);
  bool KeepOwner(const struct stat &existing);
  bool OpenInPlace(const struct stat &existing);
  bool HasRoomFor(std::uint64_t size) const;
  bool Reserve(std::uint64_t size);
  bool WriteOut(const void *data, std::size_t size);
  // Notes `number` as the error unless an earlier one is noted; false.
  bool Failed(int number);
  void StartWriteback();
  bool CommitReplacement();
  bool CommitInPlace();
  void DropTemporary();
  void Discard();

  std::string folderPath;
  std::string name;
  std::string pending;
  std::uint64_t declaredSize = kUnknownSize;
  std::uint64_t written = 0;
  // The bytes that went to the file, and those of them whose writeback was
  // started.
  std::uint64_t sent = 0;
  std::uint64_t sentToDisk = 0;
  bool writeback = true;
  int descriptor = -1;
  int folderDescriptor = -1;
  // The temporary file's place in the list a signal removes (see
  // temporaryfiles.h); -1 while there is none.
  int ticket = -1;
  unsigned permissions = 0;
  bool inPlace = false;
  bool failed = false;
  bool outOfSpace = false;
  int error = 0;
};

#endif
