/*
 * Checks a TIFF structure without changing it and gives the first damage found as a fixed text, or
 * null. ExifDamage tests the header and hands IFD0's offset to Walk, where Ifd checks the table's
 * range and passes each entry to Entry, which calls Ifd again for a tag that points to another
 * IFD. Short and Long test no bounds, so the range must be checked before they are called.
 */
#include "batch/formats/exifstructure.h"

#include <vector>

namespace {

// Tags of IFD0 and the EXIF IFD whose value is the offset of another IFD.
constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kGpsIfdTag = 0x8825;
constexpr std::uint16_t kInteroperabilityIfdTag = 0xA005;
constexpr std::size_t kEntryBytes = 12;
// IFD0, EXIF, GPS, interoperability: a sound block leads to no more.
constexpr std::size_t kMostIfds = 4;

// The bytes of one value of each TIFF type, 1 (BYTE) to 13 (IFD); 0 for a
// type the standard does not define, whose values a reader skips.
std::uint64_t TypeBytes(std::uint16_t type) {
  constexpr std::uint8_t kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof kBytes ? kBytes[type] : 0;
}

class Walk {
public:
  Walk(const std::uint8_t *tiff, std::size_t size, bool bigEndian)
      : tiff(tiff), size(size), bigEndian(bigEndian) {}

  std::uint16_t Short(std::size_t at) const {
    return bigEndian ? static_cast<std::uint16_t>(tiff[at] << 8 | tiff[at + 1])
                     : static_cast<std::uint16_t>(tiff[at + 1] << 8 | tiff[at]);
  }
  std::uint32_t Long(std::size_t at) const {
    const std::uint32_t high = Short(bigEndian ? at : at + 2);
    const std::uint32_t low = Short(bigEndian ? at + 2 : at);
    return high << 16 | low;
  }

  const char *Ifd(std::uint64_t at) {
    // The order matters: size - at is unsigned and would wrap if at were past the end. Offsets
    // below 8 would fall inside the header.
    if (at < 8 || at > size || size - at < 2)
      return "an IFD lies past its end";
    for (const std::uint64_t seen : visited)
      if (seen == at)
        return "its IFDs lead back to one another";
    // This also bounds the recursion between Ifd and Entry: a fifth distinct offset is refused.
    if (visited.size() == kMostIfds)
      return "it leads to more IFDs than EXIF has";
    visited.push_back(at);
    const std::uint64_t count = Short(static_cast<std::size_t>(at));
    const std::uint64_t first = at + 2;
    // With size 40 and an IFD at 8, 30 bytes follow the count: two entries (24) fit, three (36) do
    // not.
    if (count * kEntryBytes > size - first)
      return "an IFD's entries run past its end";
    for (std::uint64_t i = 0; i < count; ++i)
      if (const char *damage =
              Entry(static_cast<std::size_t>(first + i * kEntryBytes)))
        return damage;
    return nullptr;
  }

private:
  const char *Entry(std::size_t at) {
    const std::uint16_t tag = Short(at);
    const std::uint64_t bytes = TypeBytes(Short(at + 2)) * Long(at + 4);
    const std::uint32_t value = Long(at + 8);
    // Values of up to 4 bytes lie in the entry itself, so only longer ones have an offset to
    // check. Three SHORTs take 6 bytes; in a block of 100 they may start at 94 at the latest.
    if (bytes > 4 && (value > size || bytes > size - value))
      return "a value lies past its end";
    if (tag == kExifIfdTag || tag == kGpsIfdTag ||
        tag == kInteroperabilityIfdTag)
      return Ifd(value);
    return nullptr;
  }

  const std::uint8_t *tiff;
  std::size_t size;
  bool bigEndian;
  std::vector<std::uint64_t> visited;
};

} // namespace

const char *ExifDamage(const std::uint8_t *tiff, std::size_t size) {
  if (size < 8)
    return "it is too short for a TIFF header";
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!little && !big)
    return "it has no TIFF byte order mark";
  Walk walk(tiff, size, big);
  // Read in the order just found, so a mark that contradicts the bytes after it fails here.
  if (walk.Short(2) != 42)
    return "it has no TIFF header";
  return walk.Ifd(walk.Long(4));
}
