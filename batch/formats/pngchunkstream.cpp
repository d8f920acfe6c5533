#include "batch/formats/pngchunkstream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kSignatureBytes = 8;
// Length (4) and type (4) before the data, the CRC (4) after it.
constexpr std::size_t kHeadBytes = 8;
constexpr std::uint64_t kFrameBytes = 12;

struct Chunk {
  std::uint64_t length = 0;
  char type[4] = {};
  // Its data and CRC end inside the file.
  bool whole = false;

  bool Is(const char *name) const { return std::memcmp(type, name, 4) == 0; }
  // An ancillary chunk's type starts with a lower-case letter (bit 5 set).
  bool Ancillary() const { return (type[0] & 0x20) != 0; }
  std::uint64_t Bytes() const { return kFrameBytes + length; }
};

// The chunk at `at`; false when fewer bytes than its length and type are
// left.
bool ChunkAt(const std::uint8_t *data, std::size_t size, std::size_t at,
             Chunk &chunk) {
  if (size - at < kHeadBytes)
    return false;
  const std::uint8_t *p = data + at;
  chunk.length = std::uint64_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
  std::memcpy(chunk.type, p + 4, 4);
  chunk.whole = chunk.Bytes() <= size - at;
  return true;
}

} // namespace

PngChunkStream::PngChunkStream(const std::uint8_t *data, std::size_t size)
    : data(data), size(size), passingEnd(std::min(size, kSignatureBytes)) {
  Chunk chunk;
  for (std::size_t scan = passingEnd;
       ChunkAt(data, size, scan, chunk) && chunk.whole && !chunk.Is("IDAT");
       scan += chunk.Bytes()) {
    if (chunk.Is("PLTE") && paletteEntries == 0)
      paletteEntries = static_cast<std::int64_t>(chunk.length / 3);
    else if (chunk.Is("tRNS") && transparencyBytes < 0)
      transparencyBytes = static_cast<std::int64_t>(chunk.length);
  }
}

std::size_t PngChunkStream::Read(std::uint8_t *into, std::size_t length) {
  std::size_t copied = 0;
  while (copied < length) {
    if (at == passingEnd)
      SkipLeftOut();
    if (at == passingEnd)
      break;
    const std::size_t piece = std::min(length - copied, passingEnd - at);
    std::memcpy(into + copied, data + at, piece);
    at += piece;
    copied += piece;
  }
  return copied;
}

void PngChunkStream::SkipLeftOut() {
  const auto leftOut = [](const Chunk &chunk) {
    return chunk.whole && chunk.Ancillary() && !chunk.Is("tRNS");
  };
  Chunk chunk;
  while (ChunkAt(data, size, at, chunk) && leftOut(chunk))
    at += chunk.Bytes();
  const bool passes = ChunkAt(data, size, at, chunk) && chunk.whole;
  passingEnd = passes ? at + chunk.Bytes() : size;
}
