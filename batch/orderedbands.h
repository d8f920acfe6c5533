#ifndef BATCH_ORDEREDBANDS_H
#define BATCH_ORDEREDBANDS_H

#include <cstddef>
#include <cstdint>
#include <functional>

// Makes the rows of a picture in bands on several threads and hands the
// bands on in order, so that writing one band overlaps making the next ones:
// the band pipeline the window's operations use, with buffers of its own for
// the bands in flight, which take at most half the free memory.
struct OrderedBands {
  int rowCount = 0;
  std::size_t rowBytes = 0;
  // 0: one per core.
  int threads = 0;
  // A band is about this many bytes: large enough that handing it on costs
  // little, small enough to stay in the caches.
  std::size_t bandBytes = 1 << 20;

  // `make` fills rows first .. first + count - 1 (in the order they are
  // handed on) at `out`, count x rowBytes bytes; it is called from several
  // threads at once. `write` gets the bands in order, on the calling thread;
  // false from it stops the run, and Run gives false. What either throws
  // stops the run too, and is thrown by Run once the threads have ended.
  bool
  Run(const std::function<void(int first, int count, std::uint8_t *out)> &make,
      const std::function<bool(const std::uint8_t *bytes, std::size_t size)>
          &write) const;
};

#endif
