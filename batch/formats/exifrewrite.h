#ifndef BATCH_FORMATS_EXIFREWRITE_H
#define BATCH_FORMATS_EXIFREWRITE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most a JPEG APP1 segment holds after its length field.
constexpr std::size_t kMostJpegPayloadBytes = 65533;

// The EXIF block of a picture written from the picture whose EXIF block's
// TIFF structure is `tiff`: written anew from libexif's reading of it, with
// the orientation 1 (the pixels written are upright), no thumbnail, and the
// pixel dimensions those of the width x height picture written. It is given
// as a JPEG APP1 payload: "Exif\0\0", then the TIFF structure. Empty, and
// `problem` saying why, when the block is damaged, libexif finds no entry
// in it, or it would not fit in one JPEG segment.
std::vector<std::uint8_t> RewriteExif(const std::uint8_t *tiff,
                                      std::size_t size, int width, int height,
                                      std::string &problem);

#endif
