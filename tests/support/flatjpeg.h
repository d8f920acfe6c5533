#ifndef TESTS_SUPPORT_FLATJPEG_H
#define TESTS_SUPPORT_FLATJPEG_H

#include <cstdint>
#include <string>

// JPEG files written byte by byte: pictures of any size that cost next to
// nothing to make and compress to two bits an 8 x 8 block, for tests whose
// pictures must be large to decode and small on the disk.
namespace flatjpeg {

inline std::string Big16(unsigned value) {
  return {static_cast<char>(value >> 8 & 0xFF),
          static_cast<char>(value & 0xFF)};
}

inline std::string Little16(unsigned value) {
  return {static_cast<char>(value & 0xFF),
          static_cast<char>(value >> 8 & 0xFF)};
}

inline std::string Little32(std::uint32_t value) {
  return Little16(value & 0xFFFF) + Little16(value >> 16);
}

// A marker segment: FF, the marker, the length and the payload.
inline std::string Segment(std::uint8_t marker, const std::string &payload) {
  return std::string{'\xFF', static_cast<char>(marker)} +
         Big16(static_cast<unsigned>(payload.size() + 2)) + payload;
}

// A baseline grey JPEG of width x height pixels all of level 128: every
// block holds a DC difference of 0 and an end of block, each coded as a
// single 0 bit.
inline std::string Grey(int width, int height) {
  std::string jpeg = "\xFF\xD8";
  jpeg += Segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
  jpeg += Segment(0xC0, std::string{8} + Big16(height) + Big16(width) +
                            std::string{1, 1, 0x11, 0});
  // DC table 0 and AC table 0: one code of one bit, for symbol 0.
  const std::string oneCode = std::string{1} + std::string(15, '\0') + '\0';
  jpeg += Segment(0xC4, '\0' + oneCode);
  jpeg += Segment(0xC4, '\x10' + oneCode);
  jpeg += Segment(0xDA, std::string{1, 1, 0, 0, 63, 0});
  const std::uint64_t blocks =
      std::uint64_t((width + 7) / 8) * std::uint64_t((height + 7) / 8);
  const std::uint64_t bits = 2 * blocks;
  jpeg += std::string(bits / 8, '\0');
  // The last byte padded with 1 bits.
  if (bits % 8 != 0)
    jpeg += static_cast<char>(0xFF >> (bits % 8));
  return jpeg + "\xFF\xD9";
}

// `jpeg` with an EXIF block after its start marker that gives `orientation`.
inline std::string Oriented(const std::string &jpeg, int orientation) {
  // TIFF header, IFD0 of one SHORT entry (0x0112), no next IFD.
  const std::string exif = std::string("Exif\0\0II*\0", 10) + Little32(8) +
                           Little16(1) + Little16(0x0112) + Little16(3) +
                           Little32(1) + Little16(orientation) + Little16(0) +
                           Little32(0);
  return jpeg.substr(0, 2) + Segment(0xE1, exif) + jpeg.substr(2);
}

// An MPO file of two pictures: `first` with an MP index in an APP2 segment
// after its start marker, then `second`.
inline std::string Mpo(const std::string &first, const std::string &second) {
  constexpr std::uint32_t kEntries = 8 + 2 + 3 * 12 + 4;
  // The MP header (after "MPF\0") starts 4 bytes into the segment's payload,
  // the payload 4 bytes after the start marker.
  constexpr std::uint32_t kMpHeaderAt = 2 + 4 + 4;
  const std::uint32_t firstSize =
      static_cast<std::uint32_t>(first.size()) + 4 + 4 + kEntries + 32;
  std::string mp = std::string("II*\0", 4) + Little32(8) + Little16(3);
  mp += Little16(0xB000) + Little16(7) + Little32(4) + "0100";
  mp += Little16(0xB001) + Little16(4) + Little32(1) + Little32(2);
  mp += Little16(0xB002) + Little16(7) + Little32(32) + Little32(kEntries);
  mp += Little32(0);
  // The first picture is the base, the second a disparity picture.
  mp += Little32(0x20030000) + Little32(firstSize) + Little32(0) + Little32(0);
  mp += Little32(0x00020002) +
        Little32(static_cast<std::uint32_t>(second.size())) +
        Little32(firstSize - kMpHeaderAt) + Little32(0);
  return first.substr(0, 2) + Segment(0xE2, std::string("MPF\0", 4) + mp) +
         first.substr(2) + second;
}

} // namespace flatjpeg

#endif
