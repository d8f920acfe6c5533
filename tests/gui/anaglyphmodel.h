#ifndef TESTS_GUI_ANAGLYPHMODEL_H
#define TESTS_GUI_ANAGLYPHMODEL_H

#include "anaglyph/alignsettings.h"

#include <algorithm>

// The expected anaglyph, worked out apart from the program: red comes from
// the left eye's pixel, green and blue from the right eye's.

inline int Clamp(int v) { return std::clamp(v, 0, 255); }

inline int GrayLevel(int red, int green, int blue, int brightness) {
  return Clamp(
      ((30 * red + 59 * green + 11 * blue) / 100 + red + green + blue) / 4 +
      brightness);
}

struct EyeLevels {
  int red;
  int green;
  int blue;
};

// One eye's pixel as the anaglyph takes it: its own channels in the coloured
// anaglyph, else its gray level in all three; the brightness added either way.
inline EyeLevels Levels(int red, int green, int blue, const AlignSettings &s) {
  if (s.colored == 1)
    return {Clamp(red + s.brightness), Clamp(green + s.brightness),
            Clamp(blue + s.brightness)};
  const int gray = GrayLevel(red, green, blue, s.brightness);
  return {gray, gray, gray};
}

#endif
