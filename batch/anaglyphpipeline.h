#ifndef BATCH_ANAGLYPHPIPELINE_H
#define BATCH_ANAGLYPHPIPELINE_H

#include "anaglyph/anaglyphcomposer.h"
#include "anaglyph/anaglyphrow.h"
#include "batch/croprect.h"
#include "batch/eyerows.h"
#include "batch/stereolayout.h"

#include <cstdint>
#include <optional>
#include <vector>

// The size of a picture made in a layout.
struct LayoutSize {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};

// The size of the picture that two width x height eyes, the left one
// shifted by dx and dy, make in `layout`; 0 x 0 when the shift leaves no
// overlap. Known before the eyes are read, from their headers.
LayoutSize SizeOfLayout(std::int64_t width, std::int64_t height,
                        std::int64_t dx, std::int64_t dy, StereoLayout layout);

// The anaglyph of two eyes of one size, cropped to where the shifted
// pictures overlap, made row by row straight from the eyes' rows: no
// picture-sized canvas is ever held. Its pixels are those the window's
// "Zeb 3D" builds and "Save 3d " writes of that part. In the other layouts
// the two eyes' parts of the overlap stand beside or above each other, or
// squeezed to half their width or height (each pair of columns or rows
// averaged, rounded half up; of an odd number, the last is left out, so
// that both halves are of one size), or interleaved row by row or column
// by column (row or column 0 the left eye's), with the brightness added to
// each channel. A wiggle, as one picture, is the left eye's part.
class AnaglyphPipeline {
public:
  // What one thread needs to make rows: room for two rows of the eyes.
  class Scratch {
  public:
    explicit Scratch(const AnaglyphPipeline &pipeline);

  private:
    friend class AnaglyphPipeline;
    std::vector<std::uint8_t> firstBytes, secondBytes;
    std::vector<vPixel> left, right, out;
  };

  // With `crop` (in the right picture's pixels), only the part of the
  // overlap inside it is made, in every layout.
  AnaglyphPipeline(const EyeRows &left, const EyeRows &right,
                   const AnaglyphComposer &composer,
                   StereoLayout layout = StereoLayout::kAnaglyph,
                   const std::optional<CropRect> &crop = std::nullopt);

  // The size of the picture made; 0 when the shift leaves no overlap, or
  // the layout halves a side of one pixel.
  int Columns() const;
  int Rows() const;
  // Whether the shifted (and cropped) eyes overlap at all.
  bool Overlaps() const { return columns > 0 && rows > 0; }
  // Where the overlap begins in the right picture; in the left one, dx
  // columns and dy rows less.
  int FirstColumn() const { return firstColumn; }
  int FirstRow() const { return firstRow; }

  // Row i (0 is the top row) as 3 x Columns() bytes: blue, green, red. Safe
  // from several threads, each with its own scratch.
  void Row(int i, Scratch &scratch, std::uint8_t *out) const;
  // No row above row i will be made again: tells each eye the first of its
  // rows that rows i and on are made from.
  void RowsDone(int i) const;

private:
  void AnaglyphRow(int i, Scratch &scratch, std::uint8_t *out) const;
  // The left or the right eye's part of overlap row i, read into `scratch`
  // (a row of the eye's) where it has to be.
  const std::uint8_t *EyeRow(bool leftEye, int i,
                             std::vector<std::uint8_t> &scratch) const;
  // `count` bytes with the brightness added, held to 0..255.
  void Raised(const std::uint8_t *from, std::size_t count,
              std::uint8_t *out) const;

  const EyeRows &left;
  const EyeRows &right;
  AnaglyphComposer::RowFunction composeRow;
  // The same rows straight on the bytes, where the method has them.
  BgrRowFunction bgrRow = nullptr;
  std::int64_t dx;
  std::int64_t dy;
  int brightness;
  StereoLayout layout;
  // The overlap.
  int columns = 0;
  int rows = 0;
  int firstColumn = 0;
  int firstRow = 0;
};

#endif
