#include "batch/align/warpedeyerows.h"

#include <utility>

WarpedEyeRows::WarpedEyeRows(std::unique_ptr<DecodedEyeRows> source,
                             const LeftWarp &warp)
    : source(std::move(source)), warper(ViewOf(this->source->Picture()), warp) {
}

const std::uint8_t *WarpedEyeRows::Row(int y, std::uint8_t *scratch) const {
  warper.Row(y, scratch);
  return scratch;
}
