#ifndef IMAGE_BANDWORK_H
#define IMAGE_BANDWORK_H

#include <cstddef>
#include <cstdint>

// How a load, a build or a save shares the rows of a picture out among
// threads: in bands of whole rows, each made by one thread.
struct BandWork {
  // 0: one per processor the process may use.
  int threads = 0;
  // A band holds about this many bytes: enough that handing it from one
  // thread to another costs little next to making it, few enough to stay in
  // the processor's caches.
  std::size_t bandBytes = 256 << 10;

  int Threads() const;
  // Rows of `rowBytes` each in one band: at least 1.
  std::int64_t BandRows(std::uint64_t rowBytes) const;
};

#endif
