#ifndef BATCH_FORMATS_SRGBCONVERSION_H
#define BATCH_FORMATS_SRGBCONVERSION_H

#include "batch/formats/colourprofile.h"
#include "batch/formats/lcmsprofile.h"

#include <cstddef>
#include <cstdint>

struct DecodedPicture;

// Converts pixels (blue, green, red) of a picture in one colour profile to
// sRGB with Little CMS, perceptually, in place.
class SrgbConversion {
public:
  // False when Little CMS cannot convert from `profile`, which ProfileProblem
  // would have said.
  explicit SrgbConversion(const ColourProfile &profile);
  explicit operator bool() const { return static_cast<bool>(transform); }

  // Converts `count` pixels at `pixels`; from any number of threads at once.
  void Convert(std::uint8_t *pixels, std::size_t count) const;
  // Converts the whole picture, in bands on `threads` threads (0: one per
  // core).
  void Convert(DecodedPicture &picture, int threads) const;

private:
  LcmsTransform transform;
};

#endif
