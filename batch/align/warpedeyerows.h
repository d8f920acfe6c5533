#ifndef BATCH_ALIGN_WARPEDEYEROWS_H
#define BATCH_ALIGN_WARPEDEYEROWS_H

#include "batch/align/leftwarp.h"
#include "batch/align/rowwindow.h"
#include "batch/eyerows.h"

#include <cstdint>
#include <memory>
#include <vector>

// The left eye corrected by a warp, each row made when it is asked for,
// from as many threads as ask at once: from the eye itself where it is in
// memory, else from a window of its rows that slides down the eye as the
// rows are asked for, so that no picture-sized store is needed either way.
class WarpedEyeRows : public EyeRows {
public:
  // Takes `eye` over once ready, for an anaglyph made on up to `threads`
  // threads (0: one per core); throws std::bad_alloc without the memory for
  // the window, leaving `eye` as it was.
  WarpedEyeRows(std::unique_ptr<EyeRows> &eye, const LeftWarp &warp,
                int threads);

  int Width() const override { return source->Width(); }
  int Height() const override { return source->Height(); }
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override;

private:
  std::unique_ptr<EyeRows> source;
  LeftWarper warper;
  // The source's rows, where it holds them all.
  std::vector<const std::uint8_t *> rows;
  std::unique_ptr<RowWindow> window;
};

// The most memory the window of a width x height eye read by rows takes,
// for any warp within the fit's limits, made on `threads` threads.
std::uint64_t WarpWindowBytes(int width, int height, int threads);

#endif
