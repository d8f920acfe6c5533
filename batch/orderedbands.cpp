#include "batch/orderedbands.h"

#include "image/bandpipeline.h"
#include "platform/pixelmemory.h"
#include "platform/usableprocessors.h"

#include <algorithm>
#include <memory>
#include <vector>

bool OrderedBands::Run(
    const std::function<void(int first, int count, std::uint8_t *out)> &make,
    const std::function<bool(const std::uint8_t *bytes, std::size_t size)>
        &write) const {
  if (rowCount <= 0 || rowBytes == 0)
    return true;
  int bandRows = static_cast<int>(
      std::clamp<std::size_t>(bandBytes / rowBytes, 1, rowCount));
  const int workers = std::max(1, threads > 0 ? threads : UsableProcessors());
  // One band more in flight than there are workers, so that they go on
  // while the oldest band is written; with one thread, every band is made
  // here as it is handed on.
  int depth = workers == 1 ? 1 : workers + 1;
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
  const auto rowsOf = [&](int band) {
    return std::min(bandRows, rowCount - band * bandRows);
  };

  // Band b is made into buffer b % depth, which the pipeline keeps free by
  // never having more than `depth` bands in flight.
  BandPipeline pipeline;
  pipeline.bands = bands;
  pipeline.threads = workers;
  pipeline.ahead = depth;
  pipeline.make = [&](int band, int) {
    make(band * bandRows, rowsOf(band), buffers[band % depth].get());
  };
  pipeline.deliver = [&](int band) {
    return write(buffers[band % depth].get(),
                 static_cast<std::size_t>(rowsOf(band)) * rowBytes);
  };
  return pipeline.Run();
}
