#ifndef BATCH_EYEROWS_H
#define BATCH_EYEROWS_H

#include <cstdint>

// One eye's picture as rows of 3 bytes a pixel (blue, green, red, as TGA
// stores them), any row at any time, from any thread at once.
class EyeRows {
public:
  virtual ~EyeRows() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Row y (0 is the top) of the picture: a pointer into the picture itself,
  // or into `scratch` (3 x Width() bytes of the caller's) where the row had
  // to be read or made.
  virtual const std::uint8_t *Row(int y, std::uint8_t *scratch) const = 0;
  // No row above row y will be asked for again: an eye decoded as it is
  // read may let them go.
  virtual void RowsDone(int /*y*/) const {}
};

#endif
