#ifndef BATCH_FORMATS_WEBPANIMATION_H
#define BATCH_FORMATS_WEBPANIMATION_H

#include "batch/formats/animationframes.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/encodestatus.h"

#include <cstdint>

class ByteSink;

// How an animated WebP file is encoded: lossy at `quality` (1 to 100), or
// lossless, keeping every pixel.
struct WebpSettings {
  int quality = 92;
  bool lossless = false;
  // 0: one per core.
  int threads = 0;
  EmbeddedMetadata metadata;
};

// The most pixels a side of a WebP picture may have.
constexpr int kWebpMaxSide = 16383;

// Writes the frames as an animated WebP file that loops for ever, each
// frame shown frameSeconds (to the nearest millisecond), with the EXIF block
// and the colour profile of `metadata`. The distinct frames are encoded at
// once on threads of their own, each once however often it is shown, and
// put together as the frames of the file.
EncodeStatus EncodeWebpAnimation(const AnimationFrames &frames,
                                 const WebpSettings &settings, ByteSink &sink);
// The most memory encoding `distinct` frames of columns x rows takes.
std::uint64_t WebpAnimationBytes(const WebpSettings &settings,
                                 std::int64_t columns, std::int64_t rows,
                                 int distinct, int shown);

#endif
