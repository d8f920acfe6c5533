#ifndef BATCH_FORMATS_GIFANIMATION_H
#define BATCH_FORMATS_GIFANIMATION_H

#include "batch/formats/animationframes.h"
#include "batch/formats/encodestatus.h"

#include <cstdint>

class ByteSink;

// The most pixels a side of a GIF picture may have.
constexpr int kGifMaxSide = 65535;

// Writes the frames as an animated GIF file that loops for ever (its
// NETSCAPE2.0 extension), each frame shown frameSeconds rounded to the
// nearest hundredth of a second, the unit a GIF file's delay counts in. One
// palette of 256 colours serves every frame: libimagequant finds it from
// copies of all the distinct frames, reduced to about a quarter of a
// megapixel each, and maps each frame to it with Floyd-Steinberg dithering,
// in bands on `threads` threads at once (0: one per core; at most 8). A
// frame whose palette came out other than the first frame's carries its
// own.
EncodeStatus EncodeGifAnimation(const AnimationFrames &frames, int threads,
                                ByteSink &sink);
// The most memory encoding `distinct` frames of columns x rows takes.
std::uint64_t GifAnimationBytes(std::int64_t columns, std::int64_t rows,
                                int distinct);

#endif
