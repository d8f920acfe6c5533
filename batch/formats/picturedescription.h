#ifndef BATCH_FORMATS_PICTUREDESCRIPTION_H
#define BATCH_FORMATS_PICTUREDESCRIPTION_H

#include "batch/formats/pictureformat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Where some of a file's bytes lie.
struct FileSpan {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// One picture of a file as its header gives it, before any pixel is decoded.
struct DescribedPicture {
  // Where its bytes lie in the file: all of it, or one picture of an MPO.
  std::size_t offset = 0;
  std::size_t size = 0;
  // As stored; 0 when the header gives no size.
  int storedWidth = 0;
  int storedHeight = 0;
  // The EXIF orientation, 1 to 8, that its decoder applies.
  int orientation = 1;
  // What its decoder holds besides the decoded pixels.
  std::uint64_t workBytes = 0;
  // Where its metadata lies in the file: the EXIF block (a JPEG's APP1
  // after "Exif\0\0", its TIFF structure; a PNG's eXIf chunk data), and the
  // pieces of its colour profile in the file's order (a JPEG's ICC_PROFILE
  // APP2 payloads, each with its own header; a PNG's iCCP chunk data, named
  // and compressed). A PNG chunk's CRC follows its data.
  std::optional<FileSpan> exif;
  std::vector<FileSpan> profile;

  // A size the tool reads, each side 1 to 32767 pixels; its decoder refuses
  // any other, saying why.
  bool Known() const;
  bool Turned() const { return orientation >= 2 && orientation <= 8; }
  // As the decoder gives it: upright.
  int Width() const { return orientation >= 5 ? storedHeight : storedWidth; }
  int Height() const { return orientation >= 5 ? storedWidth : storedHeight; }
  // 3 bytes a pixel; 0 when the size is not Known.
  std::uint64_t PixelBytes() const;
};

// What a picture file's headers say, read once for every later step: its
// format and its pictures.
struct PictureDescription {
  PictureFormat format = PictureFormat::kUnknown;
  // The pictures the tool reads: the one a file holds, or the first two of
  // an MPO's index. An MPO whose index cannot be read has its first picture
  // only; its decoder says what is wrong with the index.
  std::vector<DescribedPicture> pictures;
};

// Describes the picture file whose bytes, or at least whose headers, are in
// `data`. A file of no known format has no pictures.
PictureDescription DescribePicture(const std::uint8_t *data, std::size_t size);

// The eyes that the file gives when it holds a stereo pair, each as stored
// with the orientation its decoder applies: an MPO's two pictures, or the two
// halves of a side-by-side JPS picture (told by its segment, or by
// `namedJps`: a name ending in .jps), which are of one size. Empty when the
// file holds one picture, or an MPO's index cannot be read.
std::vector<DescribedPicture> StereoEyes(const PictureDescription &description,
                                         bool namedJps);

#endif
