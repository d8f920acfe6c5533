#ifndef BATCH_FORMATS_PARALLELDEFLATE_H
#define BATCH_FORMATS_PARALLELDEFLATE_H

#include <cstddef>
#include <cstdint>
#include <functional>

// One zlib stream of bytes made in bands on several threads at once. Each
// band is compressed on its own, with the 32 KiB that come before it in the
// stream as its dictionary, and ends on a full flush at a byte boundary, so
// that the compressed bands joined in order are one deflate stream; their
// Adler-32 checksums are combined into the stream's.
struct ParallelDeflate {
  // One band's bytes, and the end of the bytes before it (at most 32 KiB).
  struct Band {
    const std::uint8_t *dictionary = nullptr;
    std::size_t dictionaryBytes = 0;
    const std::uint8_t *data = nullptr;
    std::size_t bytes = 0;
  };
  enum class Result { kDone, kWriteFailed, kShortOfMemory, kFailed };

  int bands = 0;
  // At least 1; fewer run where memory or threads are short.
  int threads = 1;
  // The most bytes any band holds.
  std::size_t largestBand = 0;
  // On worker thread `worker` (below `threads`): the band's bytes, which
  // must stay as they are until the band is compressed. May throw
  // std::bad_alloc.
  std::function<Band(int band, int worker)> prepare;
  // On the calling thread, band after band: the next piece of the stream
  // (the zlib header before the first band, the checksum after the last)
  // with its CRC-32, for a container that checks its chunks by it; false
  // stops the run.
  std::function<bool(const std::uint8_t *bytes, std::size_t size,
                     std::uint32_t crc)>
      write;

  // Never throws: memory that cannot be had is kShortOfMemory.
  Result Run() const;

  // The memory Run takes with `threads` threads beside what `prepare` uses:
  // the compressors and a band in flight for each thread, and one more.
  static std::uint64_t MemoryFor(int threads, std::size_t largestBand);

private:
  Result RunBands() const;
};

#endif
