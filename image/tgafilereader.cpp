/*
 * Opens a picture file, checks its header and decodes its rows into a canvas, one by one or in
 * bands on several threads. Open must succeed first, since it makes the decoder that the row
 * methods need; storedRow then tells how many rows are done. When a seekable file is known to hold
 * all its bytes, workers read their own bands by position; otherwise the calling thread reads in
 * order and workers only decode. Where a file ends early, both ways fill the remaining pixels with
 * a repeated one and set cutShort.
 */
#include "image/tgafilereader.h"

#include "image/bandpipeline.h"
#include "image/tgacodec.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// The pixel that every pixel takes once a file has ended after the `count`
// bytes at `bytes`, which follow the pixel `before`: the pixel the file cut
// short, with the components it still has and the rest of the one before
// it; or, when the file ends between two pixels, the last one read.
vPixel PixelRepeatedAfter(const std::uint8_t *bytes, std::size_t count,
                          vPixel before) {
  // Seven bytes hold two whole pixels and one byte more: that byte becomes the blue, while green
  // and red come from the second pixel.
  const std::size_t whole = count / 3;
  if (whole > 0) {
    const std::uint8_t *last = bytes + 3 * (whole - 1);
    before = vPackPixel(last[2], last[1], last[0]);
  }
  const std::uint8_t *cut = bytes + 3 * whole;
  switch (count % 3) {
  case 1:
    return vPackPixel(vPixelRed(before), vPixelGreen(before), cut[0]);
  case 2:
    return vPackPixel(vPixelRed(before), cut[1], cut[0]);
  default:
    return before;
  }
}

} // namespace

// The last band may be shorter: 10 rows in bands of 4 give 4, 4 and 2.
int TgaFileReader::Bands::RowsOf(int band) const {
  return std::min(bandRows, rows - band * bandRows);
}

Outcome TgaFileReader::Open(const char *path) {
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0)
    return Outcome::kCannotOpen;
  std::unique_ptr<SeekableFileSource> opened;
  try {
    opened = std::make_unique<SeekableFileSource>(descriptor);
  } catch (const std::bad_alloc &) {
    // No source was made to take the descriptor over, so it has to be closed here.
    close(descriptor);
    return Outcome::kSizeNotSupported;
  }
  SeekableFileSource *seekable = opened.get();
  const Outcome outcome = Open(std::move(opened));
  // Set after the inner Open, which clears file. It points into the object that source owns, so it
  // is good only until the next Open.
  file = seekable;
  return outcome;
}

Outcome TgaFileReader::Open(std::unique_ptr<ByteSource> bytes) {
  // The decoder was built on the old source, so it goes before that source is replaced. If the new
  // header is refused it stays empty, and the row methods then do nothing.
  decoder.reset();
  file = nullptr;
  storedRow = 0;
  cutShort = false;
  source = std::move(bytes);
  std::uint8_t head[kTgaHeaderSize];
  const std::size_t got = source->Read(head, kTgaHeaderSize);
  header = ParseTgaHeader(head, got);
  if (const Outcome refused = CheckTgaHeader(header); refused != Outcome::kOk)
    return refused;
  try {
    decoder.emplace(*source, header);
  } catch (const std::bad_alloc &) {
    return Outcome::kSizeNotSupported;
  }
  return Outcome::kOk;
}

bool TgaFileReader::ReadRow(vMemoryDC &canvas) {
  if (!decoder || storedRow >= header.height)
    return false;
  decoder->DecodeRow(canvas.Row(TgaCanvasRow(header, storedRow)));
  ++storedRow;
  return true;
}

void TgaFileReader::ReadRowsOneByOne(
    vMemoryDC &canvas, const std::function<void(int storedRows)> &arrived) {
  while (ReadRow(canvas)) {
    if (arrived)
      arrived(storedRow);
  }
}

void TgaFileReader::DecodeBand(vMemoryDC &canvas, const Bands &bands, int band,
                               const std::uint8_t *bytes, std::size_t count,
                               vPixel after) const {
  const int width = header.width;
  // Counts whole pixels only. With width 4 and 16 bytes there are 5: the first row is decoded in
  // full, the second gets one pixel and three copies of after, and later rows are all after.
  std::size_t pixels = count / 3;
  for (int i = 0; i < bands.RowsOf(band); ++i, bytes += bands.rowBytes) {
    vPixel *row = canvas.Row(TgaCanvasRow(header, bands.FirstOf(band) + i));
    const int whole = static_cast<int>(
        std::min<std::size_t>(pixels, static_cast<std::size_t>(width)));
    DecodeTgaPixels(bytes, whole, row);
    std::fill(row + whole, row + width, after);
    pixels -= static_cast<std::size_t>(whole);
  }
}

void TgaFileReader::ReadRows(
    vMemoryDC &canvas, const BandWork &work,
    const std::function<void(int storedRows)> &arrived) {
  // The store is made here, before any worker asks the canvas for its rows.
  if (!decoder || storedRow >= header.height || !canvas.MakeStore() ||
      canvas.Width() != header.width || canvas.Height() != header.height)
    return;
  Bands bands;
  bands.first = storedRow;
  bands.rows = header.height - storedRow;
  bands.rowBytes = 3 * static_cast<std::size_t>(header.width);
  bands.bandRows = static_cast<int>(
      std::min<std::int64_t>(work.BandRows(bands.rowBytes), bands.rows));
  // Rounds up, so 10 rows in bands of 4 make 3 bands.
  bands.count = (bands.rows + bands.bandRows - 1) / bands.bandRows;
  const int threads = std::min(work.Threads(), bands.count);
  std::function<bool(int band)> delivered;
  if (arrived)
    delivered = [&](int band) {
      arrived(bands.FirstOf(band) + bands.RowsOf(band));
      return true;
    };

  // The rows read so far took their whole bytes, so the next row's bytes
  // are where they would be in a file that holds all its pixels.
  const std::uint64_t offset = kTgaHeaderSize + std::uint64_t{header.idLength} +
                               bands.rowBytes * bands.first;
  const bool positioned = threads > 1 && file && !decoder->CutShort() &&
                          file->Size() >= offset + bands.rowBytes * bands.rows;
  // Either way returns false only before it has read anything, so the row by row fallback starts
  // at the right byte.
  if (!(positioned ? ReadPositioned(canvas, bands, threads, offset, delivered)
                   : ReadStreamed(canvas, bands, threads, delivered))) {
    // No memory for the bands' bytes: the rows come one at a time, as the
    // decoder's own buffer holds them.
    ReadRowsOneByOne(canvas, arrived);
    return;
  }
  storedRow = header.height;
}

bool TgaFileReader::ReadPositioned(
    vMemoryDC &canvas, const Bands &bands, int threads, std::uint64_t offset,
    const std::function<bool(int band)> &delivered) {
  const std::uint64_t pixelsAt =
      kTgaHeaderSize + std::uint64_t{header.idLength};
  const std::size_t bandBytes =
      bands.rowBytes * static_cast<std::size_t>(bands.bandRows);
  std::unique_ptr<std::uint8_t[]> buffers;
  std::atomic<bool> shrank{false};
  BandPipeline pipeline;
  try {
    buffers = std::make_unique_for_overwrite<std::uint8_t[]>(
        bandBytes * static_cast<std::size_t>(threads));
    pipeline.make = [&](int band, int worker) {
      // Each worker keeps one buffer for all its bands, which is why this pipeline needs no limit
      // on bands ahead.
      std::uint8_t *bytes = buffers.get() + bandBytes * worker;
      const std::size_t wanted =
          bands.rowBytes * static_cast<std::size_t>(bands.RowsOf(band));
      const std::uint64_t at =
          offset + bands.rowBytes * static_cast<std::uint64_t>(band) *
                       static_cast<std::uint64_t>(bands.bandRows);
      // The size was enough when checked, so a short count means the file has shrunk since or
      // could not be read.
      const std::size_t count = file->ReadAt(bytes, wanted, at);
      vPixel after = vPackPixel(0, 0, 0);
      if (count < wanted) {
        shrank = true;
        std::uint8_t last[3];
        // With no whole pixel in the band, the one to repeat lies just before it. The test on the
        // offset keeps header or ID bytes from being taken for a pixel; without an earlier pixel,
        // black stands in.
        if (count < 3 && at >= pixelsAt + 3 &&
            file->ReadAt(last, 3, at - 3) == 3)
          after = vPackPixel(last[2], last[1], last[0]);
        after = PixelRepeatedAfter(bytes, count, after);
      }
      DecodeBand(canvas, bands, band, bytes, count, after);
    };
    pipeline.deliver = delivered;
  } catch (const std::bad_alloc &) {
    return false;
  }
  pipeline.bands = bands.count;
  pipeline.threads = threads;
  pipeline.Run();
  cutShort = cutShort || shrank;
  return true;
}

bool TgaFileReader::ReadStreamed(
    vMemoryDC &canvas, const Bands &bands, int threads,
    const std::function<bool(int band)> &delivered) {
  // A band's bytes stay until it is decoded; two more than there are threads
  // keep the reading going while every thread decodes.
  const int depth = threads > 1 ? threads + 2 : 1;
  const std::size_t bandBytes =
      bands.rowBytes * static_cast<std::size_t>(bands.bandRows);
  std::unique_ptr<std::uint8_t[]> slots;
  std::vector<std::size_t> got;
  std::vector<vPixel> after;
  // Read in order on this thread, so a cut file ends where reading it row
  // by row would end.
  bool ended = decoder->CutShort();
  vPixel before = decoder->Previous();
  BandPipeline pipeline;
  try {
    slots = std::make_unique_for_overwrite<std::uint8_t[]>(
        bandBytes * static_cast<std::size_t>(depth));
    got.resize(static_cast<std::size_t>(bands.count));
    after.resize(static_cast<std::size_t>(bands.count));
    pipeline.fetch = [&](int band) {
      // Slots are used in rotation: with depth 5, band 5 takes the slot of band 0. The pipeline's
      // ahead limit holds it back until band 0 is delivered, so no bytes are overwritten while
      // being decoded.
      std::uint8_t *bytes = slots.get() + bandBytes * (band % depth);
      const std::size_t wanted =
          bands.rowBytes * static_cast<std::size_t>(bands.RowsOf(band));
      // Once a read falls short nothing more is taken, so every later band has count 0 and is
      // filled with the repeated pixel.
      const std::size_t count = ended ? 0 : decoder->TakeBytes(bytes, wanted);
      ended = ended || count < wanted;
      before = PixelRepeatedAfter(bytes, count, before);
      // Both vectors have their full size before the run, so storing one band's values never moves
      // those a worker is reading.
      got[band] = count;
      after[band] = before;
    };
    pipeline.make = [&](int band, int) {
      DecodeBand(canvas, bands, band, slots.get() + bandBytes * (band % depth),
                 got[band], after[band]);
    };
    pipeline.deliver = delivered;
  } catch (const std::bad_alloc &) {
    return false;
  }
  pipeline.bands = bands.count;
  pipeline.threads = threads;
  pipeline.ahead = depth;
  pipeline.Run();
  cutShort = cutShort || ended;
  return true;
}

Outcome TgaFileReader::ReadPicture(std::unique_ptr<LRMemoryDC> &slot,
                                   CanvasReuse reuse, const BandWork &work) {
  // Only a canvas that cannot be made is a failure here; a file that ends early still gives kOk.
  if (!ReadyCanvas(slot, header.width, header.height, reuse))
    return Outcome::kSizeNotSupported;
  ReadRows(*slot, work);
  return Outcome::kOk;
}
