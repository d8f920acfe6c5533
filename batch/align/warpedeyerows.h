#ifndef BATCH_ALIGN_WARPEDEYEROWS_H
#define BATCH_ALIGN_WARPEDEYEROWS_H

#include "batch/align/leftwarp.h"
#include "batch/decodedeyerows.h"

#include <memory>

// The left eye corrected by a warp, each row made when it is asked for
// (from as many threads as ask at once), from the whole eye it keeps: no
// second picture-sized store is needed for the corrected eye.
class WarpedEyeRows : public EyeRows {
public:
  WarpedEyeRows(std::unique_ptr<DecodedEyeRows> source, const LeftWarp &warp);

  int Width() const override { return source->Width(); }
  int Height() const override { return source->Height(); }
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override;

private:
  std::unique_ptr<DecodedEyeRows> source;
  LeftWarper warper;
};

#endif
