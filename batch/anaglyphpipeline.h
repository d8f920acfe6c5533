#ifndef BATCH_ANAGLYPHPIPELINE_H
#define BATCH_ANAGLYPHPIPELINE_H

#include "anaglyph/anaglyphcomposer.h"
#include "batch/eyerows.h"

#include <cstdint>
#include <vector>

// The anaglyph of two eyes of one size, cropped to where the shifted
// pictures overlap, made row by row straight from the eyes' rows: no
// picture-sized canvas is ever held. Its pixels are those the window's
// "Zeb 3D" builds and "Save 3d " writes of that part.
class AnaglyphPipeline {
public:
  // What one thread needs to make rows: room for a row of each eye.
  class Scratch {
  public:
    explicit Scratch(const AnaglyphPipeline &pipeline);

  private:
    friend class AnaglyphPipeline;
    std::vector<std::uint8_t> leftBytes, rightBytes;
    std::vector<vPixel> left, right, out;
  };

  AnaglyphPipeline(const EyeRows &left, const EyeRows &right,
                   const AnaglyphComposer &composer);

  // The size of the overlap; 0 when the shift leaves none.
  int Columns() const { return columns; }
  int Rows() const { return rows; }
  bool Overlaps() const { return columns > 0 && rows > 0; }

  // Row i (0 is the top row of the overlap) as 3 x Columns() bytes: blue,
  // green, red. Safe from several threads, each with its own scratch.
  void Row(int i, Scratch &scratch, std::uint8_t *out) const;

private:
  const EyeRows &left;
  const EyeRows &right;
  AnaglyphComposer::RowFunction composeRow;
  std::int64_t dx;
  std::int64_t dy;
  int brightness;
  int columns = 0;
  int rows = 0;
  int firstColumn = 0;
  int firstRow = 0;
};

#endif
