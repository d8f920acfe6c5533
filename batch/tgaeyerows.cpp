/*
 * Serves the rows of a TGA file by reading each from disk when it is asked for. Open must succeed
 * first: it checks the header, works out how many stored rows the file really holds and, for a
 * file cut short, has PrepareCut decode the broken row and one fill row ahead of time. Row then
 * picks between the file and those two buffers.
 */
#include "batch/tgaeyerows.h"

#include "image/tgacodec.h"
#include "image/tgapixeldecoder.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to `size` bytes at `offset`; how many it got.
std::size_t ReadAt(int fd, std::uint8_t *out, std::size_t size,
                   std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t count =
        pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (count < 0 && errno == EINTR)
      continue;
    // Zero is the end of the file and a negative count an error; either way the caller sees only
    // that fewer bytes came than it asked for.
    if (count <= 0)
      break;
    got += static_cast<std::size_t>(count);
  }
  return got;
}

void PutPixel(vPixel p, std::uint8_t *out) {
  out[0] = static_cast<std::uint8_t>(vPixelBlue(p));
  out[1] = static_cast<std::uint8_t>(vPixelGreen(p));
  out[2] = static_cast<std::uint8_t>(vPixelRed(p));
}

} // namespace

TgaEyeRows::~TgaEyeRows() {
  if (descriptor >= 0)
    close(descriptor);
}

Outcome TgaEyeRows::Open(const char *path) {
  descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return Outcome::kCannotOpen;
  std::uint8_t head[kTgaHeaderSize];
  header = ParseTgaHeader(head, ReadAt(descriptor, head, sizeof head, 0));
  if (const Outcome refused = CheckTgaHeader(header); refused != Outcome::kOk)
    return refused;
  struct stat info;
  if (fstat(descriptor, &info) != 0)
    return Outcome::kCannotOpen;
  pixelsAt = kTgaHeaderSize + std::uint64_t{header.idLength};
  rowBytes = 3 * static_cast<std::size_t>(header.width);
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t available = size > pixelsAt ? size - pixelsAt : 0;
  // With 100 columns, 50 rows and 10000 bytes of pixels, a row takes 300 bytes and 33 rows are
  // complete. Stored row 33 is the cut one, with 100 bytes left, and rows 34 to 49 are fill.
  completeRows = static_cast<int>(
      std::min<std::uint64_t>(header.height, available / rowBytes));
  if (CutShort())
    PrepareCut(available);
  return Outcome::kOk;
}

// The cut row is decoded by the load's own rule, carrying on from the last
// pixel of the row before it.
void TgaEyeRows::PrepareCut(std::uint64_t available) {
  const std::uint64_t cutAt = std::uint64_t{rowBytes} * completeRows;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(available - cutAt));
  const std::size_t got =
      ReadAt(descriptor, tail.data(), tail.size(), pixelsAt + cutAt);
  tail.resize(got);
  // The tail starts right at pixel data, with no ID field in front of it to step over.
  TgaHeader rowHeader = header;
  rowHeader.idLength = 0;
  TgaPixelDecoder decoder(tail.data(), tail.size(), rowHeader);
  if (completeRows > 0) {
    std::uint8_t last[3];
    if (ReadAt(descriptor, last, 3, pixelsAt + cutAt - 3) == 3)
      decoder.SetPrevious(vPackPixel(last[2], last[1], last[0]));
  }
  std::vector<vPixel> row(static_cast<std::size_t>(header.width));
  cutRow.resize(rowBytes);
  fillRow.resize(rowBytes);
  decoder.DecodeRow(row.data());
  for (int x = 0; x < header.width; ++x)
    PutPixel(row[x], cutRow.data() + 3 * x);
  // The tail is shorter than one row, so this second row begins with no file bytes left, and it
  // can stand for every later row.
  decoder.DecodeRow(row.data());
  for (int x = 0; x < header.width; ++x)
    PutPixel(row[x], fillRow.data() + 3 * x);
}

const std::uint8_t *TgaEyeRows::Row(int y, std::uint8_t *scratch) const {
  // Without a descriptor byte the file is stored bottom row first: of 50 rows, y = 0 is stored row
  // 49. In a complete file `stored` stays below completeRows, so the empty buffers are not
  // touched.
  const int stored = header.imageDescriptor != 0 ? y : header.height - 1 - y;
  if (stored > completeRows)
    return fillRow.data();
  if (stored == completeRows)
    return cutRow.data();
  const std::size_t got = ReadAt(descriptor, scratch, rowBytes,
                                 pixelsAt + std::uint64_t{rowBytes} * stored);
  if (got < rowBytes) {
    // Shortened since it was opened: the row goes on in its last pixel, or
    // black where none of it was left.
    const std::size_t whole = got / 3 * 3;
    // Of 100 bytes read, 99 are whole pixels; the odd byte is overwritten along with the rest.
    std::uint8_t last[3] = {0, 0, 0};
    if (whole > 0)
      std::memcpy(last, scratch + whole - 3, 3);
    for (std::size_t at = whole; at < rowBytes; at += 3)
      std::memcpy(scratch + at, last, 3);
  }
  return scratch;
}
