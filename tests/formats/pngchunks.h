#ifndef TESTS_FORMATS_PNGCHUNKS_H
#define TESTS_FORMATS_PNGCHUNKS_H

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

// PNG files put together chunk by chunk, with chunks of text or a colour
// profile that inflate to far more than they take.

inline std::string BigEndianBytes(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string PngChunk(const std::string &type, const std::string &data) {
  const std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()),
                         static_cast<uInt>(body.size()));
  return BigEndianBytes(static_cast<std::uint32_t>(data.size())) + body +
         BigEndianBytes(static_cast<std::uint32_t>(crc));
}

// A zlib stream that inflates to `mebibytes` MiB of zero bytes, at about a
// thousandth of that. Each MiB is deflated once after a full flush, which
// leaves no reference to what came before, so the same bytes serve for
// every MiB.
inline std::string ZerosStream(std::uint32_t mebibytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<Bytef> zeros(1 << 20);
  std::vector<Bytef> out(1 << 16);
  const auto deflateAll = [&](int flush, Bytef *in, uInt size) {
    std::string piece;
    z.next_in = in;
    z.avail_in = size;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      piece.append(reinterpret_cast<const char *>(out.data()),
                   out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return piece;
  };
  const std::string mebibyte =
      deflateAll(Z_FULL_FLUSH, zeros.data(), static_cast<uInt>(zeros.size()));
  const std::string end = deflateAll(Z_FINISH, nullptr, 0);
  deflateEnd(&z);
  std::string stream = "\x78\xDA";
  stream.reserve(2 + mebibyte.size() * mebibytes + end.size() + 4);
  for (std::uint32_t i = 0; i < mebibytes; ++i)
    stream += mebibyte;
  // Adler-32 of n zeros: A stays 1, B adds 1 a byte.
  const std::uint64_t bytes = std::uint64_t{mebibytes} << 20;
  return stream + end +
         BigEndianBytes(static_cast<std::uint32_t>(bytes % 65521 << 16 | 1));
}

// The chunks that carry `stream`, a zlib stream: compressed text, compressed
// international text or a colour profile.
enum class Inflating { kText, kInternationalText, kProfile };

inline std::string InflatingChunk(Inflating kind, const std::string &stream) {
  switch (kind) {
  case Inflating::kText:
    return PngChunk("zTXt", std::string("Comment\0\0", 9) + stream);
  case Inflating::kInternationalText:
    return PngChunk("iTXt", std::string("Comment\0\1\0en\0\0", 14) + stream);
  case Inflating::kProfile:
    break;
  }
  return PngChunk("iCCP", std::string("camera\0\0", 8) + stream);
}

// A 2 x 2 RGB picture, red, green / blue, white, with `before` put between
// its header and its image data and `after` between the image data and its
// end.
inline std::string TwoByTwoPng(const std::string &before,
                               const std::string &after = {}) {
  const std::string rows("\0\xFF\0\0\0\xFF\0\0\0\0\xFF\xFF\xFF\xFF", 14);
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef *>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(packedSize);
  const std::string ihdr = BigEndianBytes(2) + BigEndianBytes(2) +
                           std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + before +
         PngChunk("IDAT", packed) + after + PngChunk("IEND", "");
}

#endif
