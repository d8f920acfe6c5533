#include "batch/align/warpedeyerows.h"

#include "batch/decodedeyerows.h"
#include "platform/usableprocessors.h"

#include "batch/align/alignmentfinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// The anaglyph is made in bands of about a mebibyte of its rows, one more
// in flight than it has threads: the window holds the rows one target row
// is made from and the rows of that many bands, as many as a crop to two
// thirds of the width puts in a band, so that it serves them without
// waiting or reading a row twice.
constexpr std::size_t kBandBytes = std::size_t{3} << 19;

// The rows of the bands in flight.
std::size_t RowsInFlight(std::size_t rowBytes, int threads) {
  const int bands = (threads > 0 ? threads : UsableProcessors()) + 1;
  return (bands * kBandBytes + rowBytes - 1) / rowBytes;
}

} // namespace

std::uint64_t WarpWindowBytes(int width, int height, int threads) {
  // A row of the warped eye comes from the rows that the largest rotation
  // spans across the width and the largest size change adds, and two more
  // for the interpolation.
  const double slope = std::tan(kMostRotationDegrees * std::numbers::pi / 180) +
                       kMostScaleChange;
  const std::uint64_t span =
      static_cast<std::uint64_t>(std::ceil(slope * (width + height))) + 2;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  const std::uint64_t rows =
      std::min<std::uint64_t>(height, span + RowsInFlight(rowBytes, threads));
  return rows * rowBytes;
}

WarpedEyeRows::WarpedEyeRows(std::unique_ptr<EyeRows> &eye,
                             const LeftWarp &warp, int threads)
    : warper(eye->Width(), eye->Height(), warp) {
  const int height = eye->Height();
  if (const auto *decoded = dynamic_cast<const DecodedEyeRows *>(eye.get())) {
    rows.resize(height);
    for (int y = 0; y < height; ++y)
      rows[y] = decoded->Picture().Row(y);
  } else {
    int span = 0;
    for (const int y :
         {0, height / 4, height / 2, 3 * height / 4, height - 1}) {
      const RowRange range = warper.RowsFor(y);
      span = std::max(span, range.last - range.first + 1);
    }
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(eye->Width());
    const std::size_t inFlight = RowsInFlight(rowBytes, threads);
    window = std::make_unique<RowWindow>(
        *eye, static_cast<int>(std::min<std::size_t>(height, span + inFlight)));
  }
  source = std::move(eye);
}

const std::uint8_t *WarpedEyeRows::Row(int y, std::uint8_t *scratch) const {
  if (!window) {
    warper.Row(y, {rows.data(), 0}, scratch);
    return scratch;
  }
  window->With(warper.RowsFor(y),
               [&](const SourceRows &near) { warper.Row(y, near, scratch); });
  return scratch;
}
