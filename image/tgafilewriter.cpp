/*
 * Crops an anaglyph canvas to the part where two shifted pictures overlap and writes it as a
 * 24-bit TGA stream. The path version of Write sizes the output, opens an atomic file, hands it to
 * the sink version and commits only if that succeeds. The sink version writes the header first,
 * then the pixel rows in bands that pipeline threads encode into a shared ring of slots and that
 * go out in band order.
 */
#include "image/tgafilewriter.h"

#include "image/bandpipeline.h"
#include "image/bandwork.h"
#include "image/tgacodec.h"
#include "platform/atomicfile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Encodes columns x0 .. x0 + count - 1 of row y; pixels outside the canvas
// are written white, as reading them back gives.
void EncodeCroppedRow(const vMemoryDC &canvas, std::int64_t y, std::int64_t x0,
                      std::int64_t count, std::uint8_t *out) {
  // A row outside the canvas has no pixels: from and to both become end, so the first fill whitens
  // the whole row.
  const vPixel *row =
      y >= 0 && y < canvas.Height() ? canvas.Row(static_cast<int>(y)) : nullptr;
  const std::int64_t end = x0 + count;
  const std::int64_t from = row ? std::clamp<std::int64_t>(x0, 0, end) : end;
  // With a canvas 100 wide, x0 = 90 and count = 20, from is 90 and to is 100: ten pixels are
  // encoded and the last 30 bytes are white.
  const std::int64_t to =
      row ? std::clamp<std::int64_t>(canvas.Width(), from, end) : end;
  std::fill(out, out + 3 * (from - x0), 0xFF);
  if (from < to)
    EncodeTgaRow(row + from, static_cast<int>(to - from),
                 out + 3 * (from - x0));
  std::fill(out + 3 * (to - x0), out + 3 * count, 0xFF);
}

// The part written, or false when the shift leaves no overlap. A picture
// that was never loaded has an empty part: its file is just the header.
bool Overlap(const TgaHeader &header, std::int64_t dx, std::int64_t dy,
             std::int64_t &columns, std::int64_t &rows) {
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  columns = width - std::llabs(dx);
  rows = height - std::llabs(dy);
  // A 0 x 0 header passes only with no shift, since a shift makes columns or rows negative.
  const bool loaded = width > 0 || height > 0;
  return columns >= 0 && rows >= 0 && (!loaded || (columns > 0 && rows > 0));
}

} // namespace

Outcome TgaFileWriter::Write(const char *path,
                             const vMemoryDC &anaglyph) const {
  // 64 bits are needed: 3 * 32767 * 32767 is about 3.2 billion bytes.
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
  // Returning without the Commit lets the file's destructor remove the temporary file.
  if (const Outcome failed = Write(file, anaglyph); failed != Outcome::kOk)
    return failed;
  return file.Commit() ? Outcome::kOk : Outcome::kWriteFailed;
}

Outcome TgaFileWriter::Write(ByteSink &sink, const vMemoryDC &anaglyph) const {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  if (!Overlap(header, dx, dy, columns, rows))
    return Outcome::kWriteFailed;
  // For width 100, dx = 10 writes columns 10 to 99 and dx = -10 writes columns 0 to 89; dy does
  // the same for rows.
  const std::int64_t x0 = dx > 0 ? dx : 0;
  const std::int64_t y0 = dy > 0 ? dy : 0;

  std::uint8_t head[kTgaHeaderSize];
  EncodeTgaHeader(header, static_cast<int>(columns), static_cast<int>(rows),
                  head);
  if (!sink.Write(head, sizeof head))
    return Outcome::kWriteFailed;
  if (rows == 0 || columns == 0)
    return Outcome::kOk;

  // Bands are encoded on several threads and written here in order, while
  // the threads go on with the next ones.
  const bool topFirst = header.imageDescriptor != 0;
  const std::size_t rowBytes = static_cast<std::size_t>(3 * columns);
  const BandWork work{threads, chunkBytes};
  const std::int64_t bandRows = work.BandRows(rowBytes);
  // Rounds up: 100 rows in bands of 30 make 4 bands, the last with 10 rows.
  const int bands = static_cast<int>((rows + bandRows - 1) / bandRows);
  const int workers = std::min(work.Threads(), bands);
  const int depth = workers > 1 ? workers + 2 : 1;
  const std::size_t slotBytes = rowBytes * static_cast<std::size_t>(bandRows);
  std::unique_ptr<std::uint8_t[]> slots;
  try {
    slots = std::make_unique_for_overwrite<std::uint8_t[]>(
        slotBytes * static_cast<std::size_t>(depth));
  } catch (const std::bad_alloc &) {
    return Outcome::kWriteFailed;
  }
  const auto rowsOf = [&](int band) {
    return std::min(bandRows, rows - band * bandRows);
  };
  BandPipeline pipeline;
  pipeline.bands = bands;
  pipeline.threads = workers;
  pipeline.ahead = depth;
  pipeline.make = [&](int band, int) {
    // Bands depth apart share a slot, so a band must be delivered before the one depth later is
    // encoded; pipeline.ahead carries that limit.
    std::uint8_t *out = slots.get() + slotBytes * (band % depth);
    for (std::int64_t i = band * bandRows; i < band * bandRows + rowsOf(band);
         ++i, out += rowBytes) {
      // Bottom-up files store the lowest row first: with y0 = 10 and rows = 90, stored row 0 is
      // canvas row 99.
      const std::int64_t y = topFirst ? y0 + i : y0 + rows - 1 - i;
      EncodeCroppedRow(anaglyph, y, x0, columns, out);
    }
  };
  pipeline.deliver = [&](int band) {
    return sink.Write(slots.get() + slotBytes * (band % depth),
                      rowBytes * static_cast<std::size_t>(rowsOf(band)));
  };
  return pipeline.Run() ? Outcome::kOk : Outcome::kWriteFailed;
}
