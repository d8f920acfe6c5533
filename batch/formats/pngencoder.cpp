#include "batch/formats/pngencoder.h"

#include "batch/formats/paralleldeflate.h"
#include "batch/formats/pngrowfilter.h"
#include "platform/pixelmemory.h"
#include "platform/usableprocessors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P',  'N',  'G',
                                        '\r', '\n', 0x1A, '\n'};
// What deflate can look back on: the dictionary each band is compressed with.
constexpr std::size_t kWindowBytes = 32768;

void PutBigEndian(std::uint32_t value, std::uint8_t *out) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A chunk: its length, type, data and the CRC-32 of type and data, from the
// data's own CRC.
bool WriteChunk(ByteSink &sink, const char *type, const std::uint8_t *data,
                std::size_t size, std::uint32_t dataCrc) {
  std::uint8_t head[8];
  PutBigEndian(static_cast<std::uint32_t>(size), head);
  std::memcpy(head + 4, type, 4);
  std::uint8_t tail[4];
  PutBigEndian(static_cast<std::uint32_t>(crc32_combine(
                   crc32(0, head + 4, 4), dataCrc, static_cast<z_off_t>(size))),
               tail);
  return sink.Write(head, sizeof head) &&
         (size == 0 || sink.Write(data, size)) && sink.Write(tail, sizeof tail);
}

bool WriteChunk(ByteSink &sink, const char *type,
                const std::vector<std::uint8_t> &data) {
  return WriteChunk(sink, type, data.data(), data.size(),
                    static_cast<std::uint32_t>(
                        crc32(0, data.data(), static_cast<uInt>(data.size()))));
}

// A profile's name as PNG takes it: 1 to 79 printable Latin-1 characters,
// with no space at either end or two together.
std::string PngProfileName(const std::string &wanted) {
  constexpr std::size_t kMostNameBytes = 79;
  std::string name;
  for (const char c : wanted) {
    const auto byte = static_cast<unsigned char>(c);
    const bool printable = (byte > ' ' && byte <= '~') || byte >= 0xA1;
    if (printable)
      name += c;
    else if (!name.empty() && name.back() != ' ')
      name += ' ';
    if (name.size() == kMostNameBytes)
      break;
  }
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  return name.empty() ? "ICC profile" : name;
}

// iCCP: the profile's name and its terminating zero, the compression method
// (0, deflate) and the profile deflated. Empty when there is no profile to
// write.
std::vector<std::uint8_t> ProfileChunk(const EmbeddedMetadata &metadata) {
  if (metadata.profile.empty())
    return {};
  const std::string name = PngProfileName(metadata.profileName);
  std::vector<std::uint8_t> chunk(name.begin(), name.end());
  chunk.insert(chunk.end(), {0, 0});
  const std::size_t head = chunk.size();
  uLongf deflated = compressBound(static_cast<uLong>(metadata.profile.size()));
  chunk.resize(head + deflated);
  if (compress2(chunk.data() + head, &deflated, metadata.profile.data(),
                static_cast<uLong>(metadata.profile.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  chunk.resize(head + deflated);
  return chunk;
}

// The signature, the header, and the chunks of the metadata before the
// image data.
bool WriteHeader(ByteSink &sink, int width, int height,
                 const EmbeddedMetadata &metadata) {
  std::uint8_t ihdr[13] = {};
  PutBigEndian(static_cast<std::uint32_t>(width), ihdr);
  PutBigEndian(static_cast<std::uint32_t>(height), ihdr + 4);
  ihdr[8] = 8; // bits a sample
  ihdr[9] = 2; // RGB
  if (!sink.Write(kSignature, sizeof kSignature) ||
      !WriteChunk(sink, "IHDR", ihdr, sizeof ihdr,
                  static_cast<std::uint32_t>(crc32(0, ihdr, sizeof ihdr))))
    return false;
  if (const std::vector<std::uint8_t> profile = ProfileChunk(metadata);
      !profile.empty() && !WriteChunk(sink, "iCCP", profile))
    return false;
  // eXIf holds the TIFF structure, without JPEG's "Exif\0\0".
  constexpr std::size_t kExifTagBytes = 6;
  if (metadata.exif.size() <= kExifTagBytes)
    return true;
  return WriteChunk(
      sink, "eXIf",
      std::vector<std::uint8_t>(metadata.exif.begin() + kExifTagBytes,
                                metadata.exif.end()));
}

// How the picture is cut into bands.
struct Bands {
  int height = 0;
  std::size_t rowBytes = 0;
  // A filtered row: the filter type, then the row.
  std::size_t filteredBytes = 0;
  int rows = 1;
  // The filtered rows before a band that hold its dictionary.
  int contextRows = 0;

  int Count() const { return (height + rows - 1) / rows; }
  int RowsOf(int band) const { return std::min(rows, height - band * rows); }
  // What one thread holds: the band and the rows before it, as made (with
  // the row above them) and filtered, and a filter's trial row.
  std::uint64_t ScratchBytes() const {
    const std::uint64_t held = std::uint64_t(contextRows) + rows;
    return (held + 2) * rowBytes + held * filteredBytes;
  }
  std::uint64_t MemoryFor(int threads) const {
    return std::uint64_t(threads) * ScratchBytes() +
           ParallelDeflate::MemoryFor(threads, filteredBytes * rows);
  }
};

Bands BandsOf(int width, int height, std::size_t bandBytes) {
  Bands bands;
  bands.height = height;
  bands.rowBytes = 3 * static_cast<std::size_t>(width);
  bands.filteredBytes = bands.rowBytes + 1;
  bands.rows = static_cast<int>(std::clamp<std::size_t>(
      bandBytes / bands.filteredBytes, 1, static_cast<std::size_t>(height)));
  bands.contextRows = static_cast<int>(std::min<std::size_t>(
      (kWindowBytes + bands.filteredBytes - 1) / bands.filteredBytes,
      static_cast<std::size_t>(height)));
  return bands;
}

int WorkersFor(const Bands &bands, int threads) {
  return std::min(bands.Count(), threads > 0 ? threads : UsableProcessors());
}

struct Scratch {
  std::unique_ptr<std::uint8_t[]> made;
  std::unique_ptr<std::uint8_t[]> filtered;
  std::unique_ptr<std::uint8_t[]> trial;
};

std::unique_ptr<std::uint8_t[]> Room(std::uint64_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(
      new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
}

// Makes rows from .. end - 1 and the row above them (zeros above the top
// row), as the PNG orders a pixel's bytes: red, green, blue.
void MakeRows(const PngRowMaker &rows, const Bands &bands, int from, int end,
              std::uint8_t *out) {
  if (from > 0) {
    rows(from - 1, end - from + 1, out);
  } else {
    std::memset(out, 0, bands.rowBytes);
    rows(0, end, out + bands.rowBytes);
  }
  const std::size_t bytes = std::size_t(end - from + 1) * bands.rowBytes;
  for (std::size_t i = 0; i < bytes; i += 3)
    std::swap(out[i], out[i + 2]);
}

EncodeStatus Encode(int width, int height, const PngRowMaker &rows,
                    ByteSink &sink, int threads, std::size_t bandBytes,
                    const EmbeddedMetadata &metadata) {
  if (width < 1 || height < 1)
    return EncoderFailed("a PNG has at least one pixel");
  Bands bands = BandsOf(width, height, bandBytes);
  int workers = WorkersFor(bands, threads);
  // The bands in flight take at most half the memory free now: where it is
  // short, bands are made smaller, then fewer at once.
  const std::uint64_t room = AvailablePixelMemory() / 2;
  while (bands.rows > 1 && bands.MemoryFor(workers) > room)
    bands.rows /= 2;
  while (workers > 1 && bands.MemoryFor(workers) > room)
    --workers;
  if (bands.MemoryFor(workers) > room)
    return MemoryShort();

  std::vector<Scratch> scratch;
  scratch.reserve(static_cast<std::size_t>(workers));
  const std::uint64_t held = std::uint64_t(bands.contextRows) + bands.rows;
  while (static_cast<int>(scratch.size()) < workers) {
    Scratch each{Room((held + 1) * bands.rowBytes),
                 Room(held * bands.filteredBytes), Room(bands.rowBytes)};
    if (!each.made || !each.filtered || !each.trial)
      break;
    scratch.push_back(std::move(each));
  }
  if (scratch.empty())
    return MemoryShort();

  ParallelDeflate deflate;
  deflate.bands = bands.Count();
  deflate.threads = static_cast<int>(scratch.size());
  deflate.largestBand = bands.filteredBytes * bands.rows;
  deflate.prepare = [&](int band, int worker) {
    const Scratch &own = scratch[static_cast<std::size_t>(worker)];
    const int first = band * bands.rows;
    const int end = first + bands.RowsOf(band);
    const int from = std::max(0, first - bands.contextRows);
    MakeRows(rows, bands, from, end, own.made.get());
    for (int y = from; y < end; ++y) {
      const std::uint8_t *row =
          own.made.get() + std::size_t(y - from + 1) * bands.rowBytes;
      FilterPngRow(row, row - bands.rowBytes, bands.rowBytes,
                   own.filtered.get() +
                       std::size_t(y - from) * bands.filteredBytes,
                   own.trial.get());
    }
    const std::size_t contextBytes =
        std::size_t(first - from) * bands.filteredBytes;
    ParallelDeflate::Band input;
    input.dictionaryBytes = std::min(contextBytes, kWindowBytes);
    input.dictionary =
        own.filtered.get() + contextBytes - input.dictionaryBytes;
    input.data = own.filtered.get() + contextBytes;
    input.bytes = std::size_t(end - first) * bands.filteredBytes;
    return input;
  };
  bool started = false;
  deflate.write = [&](const std::uint8_t *bytes, std::size_t size,
                      std::uint32_t crc) {
    if (!started && !WriteHeader(sink, width, height, metadata))
      return false;
    started = true;
    return WriteChunk(sink, "IDAT", bytes, size, crc);
  };
  switch (deflate.Run()) {
  case ParallelDeflate::Result::kDone:
    break;
  case ParallelDeflate::Result::kWriteFailed:
    return SinkFailed();
  case ParallelDeflate::Result::kShortOfMemory:
    return MemoryShort();
  case ParallelDeflate::Result::kFailed:
    return EncoderFailed("the compressor failed");
  }
  if (!WriteChunk(sink, "IEND", nullptr, 0, 0))
    return SinkFailed();
  return {};
}

} // namespace

EncodeStatus EncodePng(int width, int height, const PngRowMaker &rows,
                       ByteSink &sink, int threads, std::size_t bandBytes,
                       const EmbeddedMetadata &metadata) {
  try {
    return Encode(width, height, rows, sink, threads, bandBytes, metadata);
  } catch (const std::bad_alloc &) {
    return MemoryShort();
  }
}

EncodeStatus EncodePng(const PictureView &picture, ByteSink &sink, int threads,
                       std::size_t bandBytes,
                       const EmbeddedMetadata &metadata) {
  const auto rows = [&picture](int first, int count, std::uint8_t *out) {
    for (int y = first; y < first + count; ++y) {
      const std::uint8_t *from = picture.Row(y);
      for (int x = 0; x < picture.width; ++x, from += picture.bytesPerPixel) {
        *out++ = from[0];
        *out++ = from[1];
        *out++ = from[2];
      }
    }
  };
  return EncodePng(picture.width, picture.height, rows, sink, threads,
                   bandBytes, metadata);
}

std::uint64_t PngEncoderBytes(int width, int height, int threads) {
  if (width < 1 || height < 1)
    return 0;
  const Bands bands = BandsOf(width, height, kPngBandBytes);
  return bands.MemoryFor(WorkersFor(bands, threads));
}
