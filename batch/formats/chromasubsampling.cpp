/*
 * Matches the three exact spellings; any other text, "4:4:4" or an empty one included, gives
 * nullopt.
 */
#include "batch/formats/chromasubsampling.h"

std::optional<ChromaSubsampling> ChromaSubsamplingNamed(std::string_view name) {
  if (name == "444")
    return ChromaSubsampling::k444;
  if (name == "422")
    return ChromaSubsampling::k422;
  if (name == "420")
    return ChromaSubsampling::k420;
  return std::nullopt;
}
