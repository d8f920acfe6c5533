#ifndef BATCH_FORMATS_JPEGMETADATA_H
#define BATCH_FORMATS_JPEGMETADATA_H

#include "batch/formats/embeddedmetadata.h"

#include <cstdint>
#include <vector>

// One marker segment of a JPEG file: its marker (0xE1 for APP1) and its
// payload, the bytes after its length field.
struct JpegMarkerSegment {
  std::uint8_t marker = 0;
  std::vector<std::uint8_t> payload;
};

// The segments that carry `metadata` in a JPEG file, in the order they
// follow its JFIF segment: the EXIF block in an APP1, then the profile in
// APP2 "ICC_PROFILE" segments of at most 65519 of its bytes each, numbered
// from 1. A profile too long for 255 segments is left out.
std::vector<JpegMarkerSegment>
JpegMetadataSegments(const EmbeddedMetadata &metadata);

// The bytes of the segments in a file: marker, length and payload each.
std::vector<std::uint8_t>
JpegSegmentBytes(const std::vector<JpegMarkerSegment> &segments);

#endif
