#ifndef BATCH_FORMATS_PICTUREFORMAT_H
#define BATCH_FORMATS_PICTUREFORMAT_H

#include <cstddef>
#include <cstdint>

struct JpegHeader;

enum class PictureFormat { kUnknown, kTga, kPng, kJpeg, kMpo, kJps };

// Tells a picture's format from its first bytes (the whole file, or at least
// its header segments for a JPEG), never from its name:
// - PNG by its 8-byte signature;
// - JPEG by its start-of-image marker; MPO when an APP2 segment holds a
//   Multi-Picture Format index (of any number of pictures: the MPO reader
//   refuses one of fewer than two); JPS when an APP3 segment starts with the
//   "_JPSJPS_" stereo descriptor (a file named .jps is one too: the caller
//   knows its name);
// - TGA, which has no signature, when the image type byte is one that the
//   format defines, so that the TGA reader gives its own reason for the types
//   it refuses;
// - anything else is unknown.
PictureFormat SniffPictureFormat(const std::uint8_t *data, std::size_t size);
// The same, keeping what the JPEG header walk found in `jpeg` (for a JPEG,
// MPO or JPS; empty for any other format), so that it is walked once.
PictureFormat SniffPictureFormat(const std::uint8_t *data, std::size_t size,
                                 JpegHeader &jpeg);

#endif
