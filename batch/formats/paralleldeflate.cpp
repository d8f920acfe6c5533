#include "batch/formats/paralleldeflate.h"

#include "image/bandpipeline.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kWindowBits = 15;
// The largest hash tables and symbol buffers zlib has: fewer Huffman tables
// to write, and matches found further back.
constexpr int kMemLevel = 9;
// What zlib's own state takes at these settings, with room to spare.
constexpr std::uint64_t kStateBytes = (std::uint64_t{1} << (kWindowBits + 2)) +
                                      (std::uint64_t{1} << (kMemLevel + 9)) +
                                      (64 << 10);
// A zlib header saying deflate with a 32 KiB window, no dictionary, the
// fastest level; its check bits make it a multiple of 31.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
constexpr std::size_t kChecksumBytes = 4;

// Each band is compressed the way that gives the shorter output on a sample
// of it (its first eighth): matching strings wins on pictures with repeats
// (grey anaglyphs, drawings), Huffman coding alone on photographs, whose
// filtered rows hold few strings to match but cost several times less to
// code. A band no longer than kSmallBand is compressed both ways whole.
struct Strategy {
  int level;
  int strategy;
};
constexpr Strategy kStrategies[] = {{1, Z_HUFFMAN_ONLY},
                                    {3, Z_DEFAULT_STRATEGY}};
constexpr std::size_t kSmallBand = 64 << 10;
constexpr int kStrategyCount = sizeof kStrategies / sizeof kStrategies[0];

// The room for one band compressed: zlib's bound, and the full flush's empty
// stored block, the header and the checksum beside it.
std::size_t RoomFor(std::size_t bytes) {
  return bytes + (bytes >> 3) + (bytes >> 8) + (bytes >> 9) + 64;
}

class Compressor {
public:
  Compressor() = default;
  ~Compressor() {
    if (ready)
      deflateEnd(&stream);
  }
  Compressor(const Compressor &) = delete;
  Compressor &operator=(const Compressor &) = delete;

  bool Start(const Strategy &how) {
    ready = deflateInit2(&stream, how.level, Z_DEFLATED, -kWindowBits,
                         kMemLevel, how.strategy) == Z_OK;
    // Huffman coding alone looks nothing up in the bytes before.
    matches = how.strategy != Z_HUFFMAN_ONLY;
    return ready;
  }

  // Compresses `band` into `out` (of `room` bytes), ending on a full flush,
  // or as the stream's last block; gives the compressed size, or 0.
  std::size_t Compress(const ParallelDeflate::Band &band, bool last,
                       std::uint8_t *out, std::size_t room) {
    if (deflateReset(&stream) != Z_OK)
      return 0;
    if (matches && band.dictionaryBytes > 0 &&
        deflateSetDictionary(&stream, band.dictionary,
                             static_cast<uInt>(band.dictionaryBytes)) != Z_OK)
      return 0;
    stream.next_in = const_cast<Bytef *>(band.data);
    stream.avail_in = static_cast<uInt>(band.bytes);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(room);
    const int done = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    // Room left over means that every byte was flushed out.
    if (done != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 ||
        stream.avail_out == 0)
      return 0;
    return room - stream.avail_out;
  }

private:
  z_stream stream{};
  bool ready = false;
  bool matches = true;
};

// What one thread compresses with: a compressor for each strategy, and room
// for the band compressed the other way.
struct Worker {
  Compressor compressors[kStrategyCount];
  std::unique_ptr<std::uint8_t[]> spare;
};

// One band compressed, waiting to be written in its turn.
struct Piece {
  std::unique_ptr<std::uint8_t[]> bytes;
  // Where the compressed band starts: after room for the zlib header.
  std::size_t start = 0;
  std::size_t size = 0;
  std::uint32_t crc = 0;
  std::uint32_t adler = 0;
  std::size_t inputBytes = 0;
  bool failed = false;
  bool shortOfMemory = false;
};

std::unique_ptr<std::uint8_t[]> Room(std::size_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow)
                                             std::uint8_t[bytes]);
}

} // namespace

std::uint64_t ParallelDeflate::MemoryFor(int threads, std::size_t largestBand) {
  const std::uint64_t room = RoomFor(largestBand);
  return std::uint64_t(threads) * (room + kStrategyCount * kStateBytes) +
         std::uint64_t(threads + 1) * room;
}

ParallelDeflate::Result ParallelDeflate::Run() const {
  try {
    return RunBands();
  } catch (const std::bad_alloc &) {
    return Result::kShortOfMemory;
  }
}

ParallelDeflate::Result ParallelDeflate::RunBands() const {
  if (bands <= 0)
    return Result::kFailed;
  const std::size_t room = RoomFor(largestBand);
  const int wanted = std::clamp(threads, 1, bands);
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<Piece> pieces;
  workers.reserve(static_cast<std::size_t>(wanted));
  pieces.reserve(static_cast<std::size_t>(wanted + 1));
  // As many threads as there is memory for, each with a band in flight, and
  // one band more: one thread at the least.
  while (static_cast<int>(workers.size()) < wanted) {
    std::unique_ptr<Worker> worker(new (std::nothrow) Worker);
    bool ready = worker && (worker->spare = Room(room));
    for (int s = 0; ready && s < kStrategyCount; ++s)
      ready = worker->compressors[s].Start(kStrategies[s]);
    if (!ready)
      break;
    workers.push_back(std::move(worker));
  }
  while (pieces.size() < workers.size() + 1) {
    Piece piece;
    if (!(piece.bytes = Room(room)))
      break;
    pieces.push_back(std::move(piece));
  }
  if (pieces.size() < 2)
    return Result::kShortOfMemory;
  workers.resize(pieces.size() - 1);
  const int workerCount = static_cast<int>(workers.size());
  const int depth = static_cast<int>(pieces.size());

  BandPipeline pipeline;
  pipeline.bands = bands;
  pipeline.threads = workerCount;
  pipeline.ahead = depth;
  pipeline.make = [&](int band, int index) {
    Piece &piece = pieces[static_cast<std::size_t>(band % depth)];
    Worker &worker = *workers[static_cast<std::size_t>(index)];
    piece.failed = piece.shortOfMemory = false;
    Band input;
    try {
      input = prepare(band, index);
    } catch (const std::bad_alloc &) {
      piece.failed = piece.shortOfMemory = true;
      return;
    }
    const bool last = band == bands - 1;
    piece.start = band == 0 ? sizeof kZlibHeader : 0;
    piece.size = 0;
    const std::size_t out = room - piece.start - kChecksumBytes;
    int chosen = -1;
    if (input.bytes > kSmallBand) {
      ParallelDeflate::Band sample = input;
      sample.bytes = std::max(kSmallBand, input.bytes / 8);
      std::size_t shortest = 0;
      for (int s = 0; s < kStrategyCount; ++s) {
        const std::size_t size = worker.compressors[s].Compress(
            sample, false, worker.spare.get(), out);
        if (size > 0 && (shortest == 0 || size < shortest)) {
          shortest = size;
          chosen = s;
        }
      }
    }
    for (int s = 0; s < kStrategyCount; ++s) {
      if (chosen >= 0 && s != chosen)
        continue;
      const std::size_t size = worker.compressors[s].Compress(
          input, last, worker.spare.get() + piece.start, out);
      if (size > 0 && (piece.size == 0 || size < piece.size)) {
        piece.size = size;
        std::swap(piece.bytes, worker.spare);
      }
    }
    if (piece.size == 0) {
      piece.failed = true;
      return;
    }
    if (band == 0)
      std::copy(kZlibHeader, kZlibHeader + sizeof kZlibHeader,
                piece.bytes.get());
    piece.size += piece.start;
    piece.crc = static_cast<std::uint32_t>(
        crc32(0, piece.bytes.get(), static_cast<uInt>(piece.size)));
    piece.adler = static_cast<std::uint32_t>(
        adler32(1, input.data, static_cast<uInt>(input.bytes)));
    piece.inputBytes = input.bytes;
  };
  uLong adler = adler32(0, nullptr, 0);
  bool shortOfMemory = false;
  bool failed = false;
  pipeline.deliver = [&](int band) {
    Piece &piece = pieces[static_cast<std::size_t>(band % depth)];
    if (piece.failed) {
      shortOfMemory = piece.shortOfMemory;
      failed = true;
      return false;
    }
    adler = adler32_combine(adler, piece.adler,
                            static_cast<z_off_t>(piece.inputBytes));
    if (band == bands - 1) {
      std::uint8_t *end = piece.bytes.get() + piece.size;
      for (int i = 0; i < 4; ++i)
        end[i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
      piece.crc = static_cast<std::uint32_t>(
          crc32(piece.crc, end, static_cast<uInt>(kChecksumBytes)));
      piece.size += kChecksumBytes;
    }
    return write(piece.bytes.get(), piece.size, piece.crc);
  };
  if (pipeline.Run())
    return Result::kDone;
  if (shortOfMemory)
    return Result::kShortOfMemory;
  return failed ? Result::kFailed : Result::kWriteFailed;
}
