#ifndef BATCH_FORMATS_CHROMASUBSAMPLING_H
#define BATCH_FORMATS_CHROMASUBSAMPLING_H

#include <optional>
#include <string_view>

// How finely a JPEG keeps the colour against the brightness: in full (4:4:4),
// at half the width (4:2:2), or at half the width and half the height
// (4:2:0). An anaglyph holds its depth in colour, the left eye's red beside
// the right eye's cyan, so it is written in full unless asked otherwise.
enum class ChromaSubsampling { k444, k422, k420 };

// The subsampling a --subsampling value names: 444, 422 or 420.
std::optional<ChromaSubsampling> ChromaSubsamplingNamed(std::string_view name);

#endif
