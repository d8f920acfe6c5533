#include "image/tgafilewriter.h"

#include "image/tgacodec.h"
#include "platform/atomicfile.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Encodes columns x0 .. x0 + count - 1 of row y; pixels outside the canvas
// are written white, as reading them back gives.
void EncodeCroppedRow(const vMemoryDC &canvas, std::int64_t y, std::int64_t x0,
                      std::int64_t count, std::uint8_t *out) {
  std::fill(out, out + 3 * count, 0xFF);
  if (y < 0 || y >= canvas.Height())
    return;
  const vPixel *row = canvas.Row(static_cast<int>(y));
  if (!row)
    return;
  const std::int64_t from = std::max<std::int64_t>(x0, 0);
  const std::int64_t to = std::min<std::int64_t>(x0 + count, canvas.Width());
  if (from < to)
    EncodeTgaRow(row + from, static_cast<int>(to - from),
                 out + 3 * (from - x0));
}

// The part written, or false when the shift leaves no overlap. A picture
// that was never loaded has an empty part: its file is just the header.
bool Overlap(const TgaHeader &header, std::int64_t dx, std::int64_t dy,
             std::int64_t &columns, std::int64_t &rows) {
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  columns = width - std::llabs(dx);
  rows = height - std::llabs(dy);
  const bool loaded = width > 0 || height > 0;
  return columns >= 0 && rows >= 0 && (!loaded || (columns > 0 && rows > 0));
}

} // namespace

Outcome TgaFileWriter::Write(const char *path,
                             const vMemoryDC &anaglyph) const {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  // Told the size, the file reserves its space before a byte is written.
  const std::uint64_t size =
      Overlap(header, dx, dy, columns, rows)
          ? static_cast<std::uint64_t>(kTgaHeaderSize + 3 * columns * rows)
          : AtomicFileWriter::kUnknownSize;
  AtomicFileWriter file;
  try {
    if (!file.Open(path, size))
      return file.OutOfSpace() ? Outcome::kWriteFailed : Outcome::kCannotCreate;
  } catch (const std::bad_alloc &) {
    return Outcome::kCannotCreate;
  }
  if (const Outcome failed = Write(file, anaglyph); failed != Outcome::kOk)
    return failed;
  return file.Commit() ? Outcome::kOk : Outcome::kWriteFailed;
}

Outcome TgaFileWriter::Write(ByteSink &sink, const vMemoryDC &anaglyph) const {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  if (!Overlap(header, dx, dy, columns, rows))
    return Outcome::kWriteFailed;
  const std::int64_t x0 = dx > 0 ? dx : 0;
  const std::int64_t y0 = dy > 0 ? dy : 0;

  std::uint8_t head[kTgaHeaderSize];
  EncodeTgaHeader(header, static_cast<int>(columns), static_cast<int>(rows),
                  head);
  bool written = sink.Write(head, sizeof head);

  const bool topFirst = header.imageDescriptor != 0;
  const std::size_t rowBytes = static_cast<std::size_t>(3 * columns);
  std::vector<std::uint8_t> buffer;
  try {
    buffer.reserve(std::max(chunkBytes, rowBytes));
  } catch (const std::bad_alloc &) {
    return Outcome::kWriteFailed;
  }
  for (std::int64_t i = 0; i < rows && written; ++i) {
    const std::int64_t y = topFirst ? y0 + i : y0 + rows - 1 - i;
    const std::size_t at = buffer.size();
    buffer.resize(at + rowBytes);
    EncodeCroppedRow(anaglyph, y, x0, columns, buffer.data() + at);
    if (buffer.size() + rowBytes > buffer.capacity()) {
      written = sink.Write(buffer.data(), buffer.size());
      buffer.clear();
    }
  }
  if (written && !buffer.empty())
    written = sink.Write(buffer.data(), buffer.size());
  return written ? Outcome::kOk : Outcome::kWriteFailed;
}
