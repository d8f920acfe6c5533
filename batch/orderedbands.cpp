#include "batch/orderedbands.h"

#include "batch/usablecores.h"
#include "platform/pixelmemory.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

bool OrderedBands::Run(
    const std::function<void(int first, int count, std::uint8_t *out)> &make,
    const std::function<bool(const std::uint8_t *bytes, std::size_t size)>
        &write) const {
  if (rowCount <= 0 || rowBytes == 0)
    return true;
  int bandRows = static_cast<int>(
      std::clamp<std::size_t>(bandBytes / rowBytes, 1, rowCount));
  const int workers = std::max(1, threads > 0 ? threads : UsableCores());
  // With one thread, each band is made here as it is handed on: a thread
  // of its own would only take turns with this one.
  const bool here = workers == 1;
  // Else one band more in flight than there are workers, so that they go on
  // while the oldest band is written.
  int depth = here ? 1 : workers + 1;
  // The bands in flight take at most half the memory free now: where it is
  // short, bands are made smaller, then fewer at once.
  const std::uint64_t room = AvailablePixelMemory() / 2;
  while (bandRows > 1 &&
         std::uint64_t(depth) * std::uint64_t(bandRows) * rowBytes > room)
    bandRows /= 2;
  while (depth > 1 && std::uint64_t(depth) * rowBytes * bandRows > room)
    --depth;
  const int bands = (rowCount + bandRows - 1) / bandRows;
  depth = std::min(bands, depth);
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers(depth);
  for (auto &buffer : buffers)
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(bandRows) * rowBytes);

  struct Pending {
    std::future<void> done;
    int band;
  };
  std::deque<Pending> pending;
  bool written = true;
  const auto rowsOf = [&](int band) {
    return std::min(bandRows, rowCount - band * bandRows);
  };
  const auto writeOldest = [&] {
    Pending oldest = std::move(pending.front());
    pending.pop_front();
    oldest.done.get();
    const int band = oldest.band;
    if (written)
      written = write(buffers[band % depth].get(),
                      static_cast<std::size_t>(rowsOf(band)) * rowBytes);
  };
  for (int band = 0; band < bands && written; ++band) {
    if (static_cast<int>(pending.size()) == depth)
      writeOldest();
    const auto task = [&make, band, bandRows, &rowsOf, &buffers, depth] {
      make(band * bandRows, rowsOf(band), buffers[band % depth].get());
    };
    std::future<void> done;
    try {
      done =
          std::async(here ? std::launch::deferred : std::launch::async, task);
    } catch (const std::system_error &) {
      // No thread to be had: this band is made here, when it is handed on.
      done = std::async(std::launch::deferred, task);
    }
    pending.push_back({std::move(done), band});
  }
  while (!pending.empty())
    writeOldest();
  return written;
}
