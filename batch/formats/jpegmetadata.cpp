/*
 * Turns an EXIF block and a colour profile into marker segments, then flattens such segments into
 * file bytes. The payloads are copies, so the segments do not depend on the metadata afterwards.
 * Flattening does not check sizes: it relies on payloads that fit a two-byte length.
 */
#include "batch/formats/jpegmetadata.h"

#include "batch/formats/exifrewrite.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr char kProfileTag[] = "ICC_PROFILE"; // and its terminating zero
// 65535 less the length field, the tag and the two numbers.
constexpr std::size_t kProfileBytesPerSegment = 65519;
constexpr std::size_t kMostProfileSegments = 255;

} // namespace

std::vector<JpegMarkerSegment>
JpegMetadataSegments(const EmbeddedMetadata &metadata) {
  std::vector<JpegMarkerSegment> segments;
  // An EXIF block too long for one segment is left out, and the profile still follows.
  if (!metadata.exif.empty() && metadata.exif.size() <= kMostJpegPayloadBytes)
    segments.push_back({kApp1, metadata.exif});
  const ColourProfile &profile = metadata.profile;
  // Rounded up: 65520 bytes need 2 segments, and an empty profile needs none.
  const std::size_t count =
      (profile.size() + kProfileBytesPerSegment - 1) / kProfileBytesPerSegment;
  // The count must fit the single byte written below; the EXIF segment is still returned.
  if (count > kMostProfileSegments)
    return segments;
  for (std::size_t i = 0; i < count; ++i) {
    JpegMarkerSegment segment{kApp2, {}};
    segment.payload.assign(kProfileTag, kProfileTag + sizeof kProfileTag);
    segment.payload.push_back(static_cast<std::uint8_t>(i + 1));
    segment.payload.push_back(static_cast<std::uint8_t>(count));
    const auto from = profile.begin() + i * kProfileBytesPerSegment;
    // The last piece may be short: of 65520 bytes, the second holds one.
    const auto to = profile.begin() +
                    std::min(profile.size(), (i + 1) * kProfileBytesPerSegment);
    segment.payload.insert(segment.payload.end(), from, to);
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::vector<std::uint8_t>
JpegSegmentBytes(const std::vector<JpegMarkerSegment> &segments) {
  std::vector<std::uint8_t> bytes;
  for (const JpegMarkerSegment &segment : segments) {
    // The length counts its own two bytes: a full profile segment has 12 + 2 + 65519 + 2 = 65535,
    // the most two bytes hold.
    const std::size_t length = segment.payload.size() + 2;
    bytes.insert(bytes.end(),
                 {0xFF, segment.marker, static_cast<std::uint8_t>(length >> 8),
                  static_cast<std::uint8_t>(length)});
    bytes.insert(bytes.end(), segment.payload.begin(), segment.payload.end());
  }
  return bytes;
}
