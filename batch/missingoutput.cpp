/*
 * Tells from the contents of the first two files whether a file to write was left out of the
 * arguments, and words the message. A file that cannot be opened or recognised counts as unknown,
 * which leads to no message.
 */
#include "batch/missingoutput.h"

#include "batch/formats/pictureformat.h"
#include "platform/quotedname.h"

#include <cstdint>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Enough of a file for its format: a JPEG's APP segments before the MP
// index or the JPS descriptor are at most 64 KiB each.
constexpr std::size_t kHeadBytes = 256 << 10;

PictureFormat FormatOfFile(const std::string &path) {
  // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; such a file is then
  // left unread by the S_ISREG test.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return PictureFormat::kUnknown;
  struct stat info;
  std::vector<std::uint8_t> head;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    head.resize(kHeadBytes);
    std::size_t got = 0;
    while (got < head.size()) {
      const ssize_t count = read(fd, head.data() + got, head.size() - got);
      // The end of the file and an error both end the reading, and the format is judged from the
      // bytes got so far.
      if (count <= 0)
        break;
      got += static_cast<std::size_t>(count);
    }
    head.resize(got);
  }
  close(fd);
  return SniffPictureFormat(head.data(), head.size());
}

bool NamedJps(const std::string &path) {
  return path.size() > 4 &&
         strcasecmp(path.c_str() + path.size() - 4, ".jps") == 0;
}

std::string Shown(const std::string &path) {
  const std::string quoted = QuotedName(path);
  // Adds quotes only where QuotedName left the path as it was, so that a name is not quoted twice.
  return quoted == path ? "'" + quoted + "'" : quoted;
}

} // namespace

std::string MissingOutput(const std::vector<std::string> &paths,
                          const char *written) {
  // A JPS file is a JPEG that holds both eyes, so its contents would pass for a single picture;
  // the name has to tell it apart.
  if (paths.size() < 2 || NamedJps(paths[0]))
    return {};
  const PictureFormat first = FormatOfFile(paths[0]);
  if (first != PictureFormat::kTga && first != PictureFormat::kPng &&
      first != PictureFormat::kJpeg)
    return {};
  if (FormatOfFile(paths[1]) == PictureFormat::kUnknown)
    return {};
  return std::string("missing ") + written + ": " + Shown(paths[0]) +
         " holds one eye and " + Shown(paths[1]) +
         " is a picture too; give the file to write after them";
}
