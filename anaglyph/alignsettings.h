#ifndef ANAGLYPH_ALIGNSETTINGS_H
#define ANAGLYPH_ALIGNSETTINGS_H

#include <cstdint>

struct AlignPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// How the two pictures are combined: the one set of values for the whole
// run, never saved. A positive dx moves the left picture right, a positive
// dy moves it down; the anaglyph's red at (x, y) comes from the left picture
// at (x - dx, y - dy).
struct AlignSettings {
  std::int32_t brightness = 0; // -50 to 50, added to every channel
  std::int32_t step = 1;       // pixels one move button press shifts by
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t colored = 0; // exactly 1 selects the coloured anaglyph
  AlignPoint leftPoint;     // last press while the left picture was shown
  AlignPoint rightPoint;    // last press while the right picture was shown
};

extern AlignSettings alignSettings;

// value + by, held at the ends of the 32-bit range instead of wrapping, so
// that moving far in one direction never flips the shift to the other side.
std::int32_t AddClamped(std::int32_t value, std::int64_t by);

#endif
