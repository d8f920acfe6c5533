#include "batch/formats/jpegheader.h"

#include <algorithm>
#include <cstring>

namespace {

// Markers from ITU-T T.81, table B.1.
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kApp3 = 0xE3;

bool StartsWith(const JpegSegment &segment, const char *tag,
                std::size_t length) {
  return segment.size >= length && std::memcmp(segment.data, tag, length) == 0;
}

void KeepFirst(JpegSegment &slot, const JpegSegment &segment, const char *tag,
               std::size_t length) {
  if (!slot.Found() && StartsWith(segment, tag, length))
    slot = segment;
}

// Start of frame: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
bool IsStartOfFrame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
         marker != 0xCC;
}

// Progressive frames: SOF2, SOF6, SOF10, SOF14.
bool IsProgressive(std::uint8_t marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Markers that stand alone, with no length: TEM and RST0..RST7.
bool HasNoLength(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

void ReadFrame(std::uint8_t marker, const JpegSegment &segment,
               JpegHeader &header) {
  // P, Y (2), X (2), Nf, then Nf x (C, HV, Tq).
  if (header.hasFrame || segment.size < 6)
    return;
  const std::uint8_t *f = segment.data;
  const int components = f[5];
  if (segment.size < 6 + 3 * static_cast<std::size_t>(components))
    return;
  header.hasFrame = true;
  header.buffered = IsProgressive(marker);
  header.height = f[1] << 8 | f[2];
  header.width = f[3] << 8 | f[4];
  header.components = components;
  for (int c = 0; c < std::min(components, 4); ++c) {
    header.hSampling[c] = f[6 + 3 * c + 1] >> 4;
    header.vSampling[c] = f[6 + 3 * c + 1] & 0x0F;
  }
}

} // namespace

bool ParseJpegHeader(const std::uint8_t *data, std::size_t size,
                     JpegHeader &header) {
  header = JpegHeader();
  if (size < 2 || data[0] != 0xFF || data[1] != kStartOfImage)
    return false;
  std::size_t at = 2;
  header.cutShort = true;
  while (at < size) {
    if (data[at] != 0xFF) {
      header.cutShort = false; // not a marker: nothing more can be read
      break;
    }
    // Any number of 0xFF fill bytes may come before a marker.
    while (at < size && data[at] == 0xFF)
      ++at;
    if (at >= size)
      break;
    const std::uint8_t marker = data[at++];
    if (marker == kEndOfImage) {
      header.cutShort = false;
      break;
    }
    if (marker == kStartOfScan) {
      header.cutShort = false;
      // Ls (2), Ns: a first scan with fewer components than the frame means
      // the frame comes in several scans, and so is buffered whole.
      if (header.hasFrame && size - at >= 3 && data[at + 2] < header.components)
        header.buffered = true;
      break;
    }
    if (HasNoLength(marker))
      continue;
    if (size - at < 2)
      break;
    const std::size_t length =
        static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
    if (length > size - at)
      break;
    if (length < 2) {
      header.cutShort = false;
      break;
    }
    const JpegSegment segment{data + at + 2, length - 2};
    at += length;
    if (marker == kApp1)
      KeepFirst(header.exif, segment, "Exif\0\0", 6);
    else if (marker == kApp2 && StartsWith(segment, "ICC_PROFILE\0", 12))
      header.profile.push_back(segment);
    else if (marker == kApp2)
      KeepFirst(header.mpf, segment, "MPF\0", 4);
    else if (marker == kApp3)
      KeepFirst(header.jps, segment, "_JPSJPS_", 8);
    else if (IsStartOfFrame(marker))
      ReadFrame(marker, segment, header);
  }
  return true;
}

const char *MissingFrameReason(const JpegHeader &header) {
  return header.cutShort ? "JPEG data ends before its frame header"
                         : "JPEG data has no frame header before its picture";
}

std::uint64_t JpegDecoderWorkBytes(const JpegHeader &header) {
  if (!header.buffered)
    return 0;
  int hMax = 1;
  int vMax = 1;
  for (int c = 0; c < std::min(header.components, 4); ++c) {
    hMax = std::max(hMax, header.hSampling[c]);
    vMax = std::max(vMax, header.vSampling[c]);
  }
  // Each component is stored in whole 8 x 8 blocks of 64 two-byte
  // coefficients, padded out to whole MCUs.
  const std::uint64_t mcuColumns = (header.width + 8 * hMax - 1) / (8 * hMax);
  const std::uint64_t mcuRows = (header.height + 8 * vMax - 1) / (8 * vMax);
  std::uint64_t bytes = 0;
  for (int c = 0; c < header.components; ++c) {
    const int h = c < 4 ? std::max(header.hSampling[c], 1) : hMax;
    const int v = c < 4 ? std::max(header.vSampling[c], 1) : vMax;
    bytes += mcuColumns * h * mcuRows * v * 64 * 2;
  }
  return bytes;
}
