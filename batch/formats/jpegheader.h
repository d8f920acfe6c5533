#ifndef BATCH_FORMATS_JPEGHEADER_H
#define BATCH_FORMATS_JPEGHEADER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A segment's payload: the bytes after its marker and length field.
struct JpegSegment {
  const std::uint8_t *data = nullptr;
  std::size_t size = 0;

  bool Found() const { return data != nullptr; }
};

// What the segments of a JPEG file before its first scan say, as far as the
// batch tool needs: the EXIF block, the Multi-Picture Format index, the
// stereo (JPS) descriptor, the colour profile and the frame's size and
// layout.
struct JpegHeader {
  // The first APP1 that starts with "Exif\0\0".
  JpegSegment exif;
  // The first APP2 that starts with "MPF\0".
  JpegSegment mpf;
  // Every APP2 that starts with "ICC_PROFILE\0", in the order of the file:
  // the pieces of one colour profile, each numbered in its own payload.
  std::vector<JpegSegment> profile;
  // The first APP3 that starts with "_JPSJPS_".
  JpegSegment jps;

  bool hasFrame = false;
  // The bytes end inside a segment, or before the first scan or the
  // end-of-image marker: the file is cut short.
  bool cutShort = false;
  // A progressive frame, or a sequential one whose first scan does not hold
  // every component: the decoder keeps every coefficient of the picture in
  // memory until the last scan.
  bool buffered = false;
  int width = 0;
  int height = 0;
  int components = 0;
  // Per component: the horizontal and vertical sampling factors, 1..4.
  int hSampling[4] = {};
  int vSampling[4] = {};
};

// Walks the segments from the start-of-image marker up to the first scan (or
// the end of the bytes), checking every length against `size`. False when the
// bytes do not start with a JPEG start-of-image marker.
bool ParseJpegHeader(const std::uint8_t *data, std::size_t size,
                     JpegHeader &header);

// Why the JPEG data whose header is `header` holds no picture to decode: it
// is cut before its frame header, or has none before its first scan or end.
// Either way the data is damaged, whatever the decoder made of the segments
// it read.
const char *MissingFrameReason(const JpegHeader &header);

// The bytes the decoder holds besides the decoded pixels: for a buffered
// frame, a 2-byte coefficient for every sample of every component.
std::uint64_t JpegDecoderWorkBytes(const JpegHeader &header);

#endif
