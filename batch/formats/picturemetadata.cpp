#include "batch/formats/picturemetadata.h"

#include "batch/formats/exifrewrite.h"
#include "batch/formats/picturedescription.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

// "ICC_PROFILE\0", then the segment's number and the number of segments.
constexpr std::size_t kProfileTagBytes = 12;
constexpr std::size_t kProfileHeadBytes = 14;
// A PNG profile's name takes 1 to 79 bytes and a terminating zero.
constexpr std::size_t kMostNameBytes = 80;

const std::string kTooLarge = "it is larger than 4 MiB";

std::uint32_t BigEndian32(const std::uint8_t *at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
         std::uint32_t{at[2]} << 8 | at[3];
}

// Whether the PNG chunk whose data is `span` has the CRC it holds: of its
// type, just before the data, and the data.
bool ChunkCrcMatches(const std::uint8_t *file, const FileSpan &span) {
  const std::uint8_t *type = file + span.offset - 4;
  const uLong crc = crc32(0, type, static_cast<uInt>(4 + span.size));
  return crc == BigEndian32(file + span.offset + span.size);
}

// The segments in the order of their numbers, 1 to their count, each once.
std::string JoinSegments(const std::uint8_t *file,
                         const std::vector<FileSpan> &pieces,
                         ColourProfile &profile) {
  const std::size_t count = pieces.size();
  std::vector<const FileSpan *> ordered(count, nullptr);
  std::uint64_t bytes = 0;
  for (const FileSpan &piece : pieces) {
    if (piece.size < kProfileHeadBytes)
      return "a segment of it is too short";
    const std::uint8_t *head = file + piece.offset + kProfileTagBytes;
    const std::size_t number = head[0];
    if (head[1] != count)
      return "the file has " + std::to_string(count) + " of its " +
             std::to_string(head[1]) + " segments";
    if (number < 1 || number > count || ordered[number - 1])
      return "its segments are not numbered 1 to " + std::to_string(count);
    ordered[number - 1] = &piece;
    bytes += piece.size - kProfileHeadBytes;
  }
  if (bytes > kMostProfileBytes)
    return kTooLarge;
  profile.reserve(static_cast<std::size_t>(bytes));
  for (const FileSpan *piece : ordered) {
    const std::uint8_t *data = file + piece->offset + kProfileHeadBytes;
    profile.insert(profile.end(), data, data + piece->size - kProfileHeadBytes);
  }
  return {};
}

// Inflates a zlib stream, no further than kMostProfileBytes.
std::string Inflate(const std::uint8_t *data, std::size_t size,
                    ColourProfile &profile) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return "there is not enough memory to read it now";
  stream.next_in = const_cast<Bytef *>(data);
  stream.avail_in = static_cast<uInt>(size);
  std::uint8_t piece[1 << 16];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = piece;
    stream.avail_out = sizeof piece;
    result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t made = sizeof piece - stream.avail_out;
    if (profile.size() + made > kMostProfileBytes) {
      inflateEnd(&stream);
      profile.clear();
      return kTooLarge;
    }
    profile.insert(profile.end(), piece, piece + made);
    if (result == Z_BUF_ERROR && stream.avail_in > 0)
      result = Z_OK;
  }
  inflateEnd(&stream);
  if (result == Z_STREAM_END)
    return {};
  profile.clear();
  return "its compressed data is damaged";
}

// An iCCP chunk: a name, its terminating zero, the compression method (0,
// deflate) and the compressed profile.
std::string InflateChunk(const std::uint8_t *file, const FileSpan &chunk,
                         ColourProfile &profile) {
  if (!ChunkCrcMatches(file, chunk))
    return "its chunk's CRC does not match";
  const std::uint8_t *data = file + chunk.offset;
  const std::uint8_t *nameEnd = static_cast<const std::uint8_t *>(
      std::memchr(data, 0, std::min(chunk.size, kMostNameBytes)));
  if (!nameEnd || nameEnd == data)
    return "its chunk has no name";
  const std::size_t compressedAt = static_cast<std::size_t>(nameEnd - data) + 2;
  if (compressedAt > chunk.size || nameEnd[1] != 0)
    return "its chunk has no deflated data";
  return Inflate(data + compressedAt, chunk.size - compressedAt, profile);
}

void ReadExif(const std::uint8_t *file, PictureFormat format,
              const DescribedPicture &picture, PictureMetadata &metadata) {
  if (!picture.exif)
    return;
  FileSpan span = *picture.exif;
  if (format == PictureFormat::kPng) {
    if (!ChunkCrcMatches(file, span)) {
      metadata.exifProblem = "its chunk's CRC does not match";
      return;
    }
    // Some writers start the chunk with JPEG's "Exif\0\0".
    if (span.size >= 6 && std::memcmp(file + span.offset, "Exif\0\0", 6) == 0)
      span = {span.offset + 6, span.size - 6};
  }
  const std::uint8_t *tiff = file + span.offset;
  // A trial on the picture's own size: what is written later differs only
  // in the sizes' values.
  if (RewriteExif(tiff, span.size, std::max(picture.Width(), 1),
                  std::max(picture.Height(), 1), metadata.exifProblem)
          .empty())
    return;
  metadata.exif.assign(tiff, tiff + span.size);
}

void ReadProfile(const std::uint8_t *file, PictureFormat format,
                 const DescribedPicture &picture, PictureMetadata &metadata) {
  if (picture.profile.empty())
    return;
  ColourProfile profile;
  std::string problem = format == PictureFormat::kPng
                            ? InflateChunk(file, picture.profile[0], profile)
                            : JoinSegments(file, picture.profile, profile);
  if (problem.empty())
    problem = ProfileProblem(profile);
  if (!problem.empty()) {
    metadata.profileProblem = problem;
    return;
  }
  metadata.profile = std::move(profile);
}

} // namespace

PictureMetadata ReadPictureMetadata(const std::uint8_t *file, std::size_t size,
                                    PictureFormat format,
                                    const DescribedPicture &picture) {
  PictureMetadata metadata;
  // The spans were found in these bytes; a PNG chunk's CRC follows it.
  const auto inside = [&](const FileSpan &span) {
    const std::size_t tail = format == PictureFormat::kPng ? 4 : 0;
    return span.offset <= size && span.size + tail <= size - span.offset;
  };
  if (picture.exif && inside(*picture.exif))
    ReadExif(file, format, picture, metadata);
  if (std::all_of(picture.profile.begin(), picture.profile.end(), inside))
    ReadProfile(file, format, picture, metadata);
  return metadata;
}

std::uint64_t MetadataBytes(PictureFormat format,
                            const DescribedPicture &picture) {
  std::uint64_t bytes = picture.exif ? 2 * picture.exif->size : 0;
  if (picture.profile.empty())
    return bytes;
  // Put together, or inflated up to the limit.
  std::uint64_t pieces = 0;
  for (const FileSpan &piece : picture.profile)
    pieces += piece.size;
  return bytes + std::min<std::uint64_t>(pieces, kMostProfileBytes) +
         (format == PictureFormat::kPng ? kMostProfileBytes : 0);
}
