#ifndef BATCH_FORMATS_PICTUREMETADATA_H
#define BATCH_FORMATS_PICTUREMETADATA_H

#include "batch/formats/colourprofile.h"
#include "batch/formats/pictureformat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DescribedPicture;

// What a picture read carries besides its pixels, once checked: each part
// is kept only when it is sound, and otherwise left out with the reason.
struct PictureMetadata {
  // The TIFF structure of its EXIF block, as the file holds it, which
  // RewriteExif can write anew.
  std::vector<std::uint8_t> exif;
  std::string exifProblem;
  // Its ICC profile, which ProfileProblem finds sound.
  ColourProfile profile;
  std::string profileProblem;
};

// The most a colour profile takes that is read: the largest real profiles
// take a few megabytes.
constexpr std::size_t kMostProfileBytes = std::size_t{4} << 20;

// Reads the EXIF block and the colour profile of `picture`, as its file's
// description places them in the file's bytes at `file`: a JPEG's profile is
// put together from its numbered segments, a PNG's inflated; every chunk
// and segment is checked before it is used.
PictureMetadata ReadPictureMetadata(const std::uint8_t *file, std::size_t size,
                                    PictureFormat format,
                                    const DescribedPicture &picture);

// The most memory that reading the metadata of `picture` takes, and keeps.
std::uint64_t MetadataBytes(PictureFormat format,
                            const DescribedPicture &picture);

#endif
