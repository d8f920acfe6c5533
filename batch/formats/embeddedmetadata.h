#ifndef BATCH_FORMATS_EMBEDDEDMETADATA_H
#define BATCH_FORMATS_EMBEDDEDMETADATA_H

#include "batch/formats/colourprofile.h"

#include <cstdint>
#include <string>
#include <vector>

// What a JPEG or PNG file written carries besides its pixels; each part is
// empty when there is none.
struct EmbeddedMetadata {
  // The EXIF block as a JPEG APP1 payload: "Exif\0\0", then the TIFF
  // structure.
  std::vector<std::uint8_t> exif;
  ColourProfile profile;
  // The name a PNG file gives the profile: 1 to 79 printable characters.
  std::string profileName;
};

#endif
