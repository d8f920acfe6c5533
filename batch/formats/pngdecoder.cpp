#include "batch/formats/pngdecoder.h"

#include <memory>
#include <new>
#include <spng.h>
#include <utility>

namespace {

// Chunks that libspng keeps (text, ICC profiles and the like) may take at
// most this much memory together: a file cannot make it inflate a small
// compressed chunk into gigabytes.
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxCachedChunkBytes = 64 << 20;

struct ContextDeleter {
  void operator()(spng_ctx *ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// The form libspng hands the rows over in.
enum class Layout { kRgb8, kRgba8, kRgba16 };

Layout LayoutFor(spng_ctx *ctx, const spng_ihdr &ihdr) {
  spng_trns trns;
  const bool transparent = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                           spng_get_trns(ctx, &trns) == 0;
  if (ihdr.bit_depth == 16)
    return Layout::kRgba16;
  return transparent ? Layout::kRgba8 : Layout::kRgb8;
}

int FormatOf(Layout layout) {
  switch (layout) {
  case Layout::kRgb8:
    return SPNG_FMT_RGB8;
  case Layout::kRgba8:
    return SPNG_FMT_RGBA8;
  default:
    return SPNG_FMT_RGBA16;
  }
}

std::size_t BytesPerPixel(Layout layout) {
  switch (layout) {
  case Layout::kRgb8:
    return 3;
  case Layout::kRgba8:
    return 4;
  default:
    return 8;
  }
}

// numerator / denominator to the nearest integer; the denominators used here
// are odd, so no value lies halfway.
constexpr std::uint32_t Rounded(std::uint64_t numerator,
                                std::uint64_t denominator) {
  return static_cast<std::uint32_t>((2 * numerator + denominator) /
                                    (2 * denominator));
}

// One row in libspng's layout to blue, green, red; `from` and `to` may be
// the same row.
void ConvertRow(Layout layout, const std::uint8_t *from, std::uint8_t *to,
                int width) {
  switch (layout) {
  case Layout::kRgb8:
    for (int x = 0; x < width; ++x, from += 3, to += 3) {
      const std::uint8_t red = from[0];
      to[1] = from[1];
      to[0] = from[2];
      to[2] = red;
    }
    return;
  case Layout::kRgba8:
    for (int x = 0; x < width; ++x, from += 4, to += 3) {
      const unsigned alpha = from[3];
      const std::uint8_t red =
          static_cast<std::uint8_t>(Rounded(from[0] * alpha, 255));
      const std::uint8_t green =
          static_cast<std::uint8_t>(Rounded(from[1] * alpha, 255));
      const std::uint8_t blue =
          static_cast<std::uint8_t>(Rounded(from[2] * alpha, 255));
      to[0] = blue;
      to[1] = green;
      to[2] = red;
    }
    return;
  case Layout::kRgba16: {
    // 16 bits to 8 is v / 257; with alpha, c x a / 65535 / 257 in one step.
    constexpr std::uint64_t kScale = 65535ull * 257;
    const auto *wide = reinterpret_cast<const std::uint16_t *>(from);
    for (int x = 0; x < width; ++x, wide += 4, to += 3) {
      const std::uint64_t alpha = wide[3];
      to[0] = static_cast<std::uint8_t>(Rounded(wide[2] * alpha, kScale));
      to[1] = static_cast<std::uint8_t>(Rounded(wide[1] * alpha, kScale));
      to[2] = static_cast<std::uint8_t>(Rounded(wide[0] * alpha, kScale));
    }
    return;
  }
  }
}

DecodeStatus Failure(int error) {
  switch (error) {
  case SPNG_EWIDTH:
  case SPNG_EHEIGHT:
  case SPNG_EUSER_WIDTH:
  case SPNG_EUSER_HEIGHT:
    return SideRefused();
  case SPNG_EOVERFLOW:
  case SPNG_EMEM:
    return MemoryRefused();
  default:
    return Corrupt(spng_strerror(error));
  }
}

// Rows come one at a time, each converted in place or from a row buffer.
DecodeStatus DecodeByRows(spng_ctx *ctx, Layout layout,
                          DecodedPicture &picture) {
  const int flags = SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE;
  if (const int error =
          spng_decode_image(ctx, nullptr, 0, FormatOf(layout), flags))
    return Failure(error);
  const std::size_t rowBytes = BytesPerPixel(layout) * picture.width;
  std::unique_ptr<std::uint8_t[]> buffer;
  if (layout != Layout::kRgb8)
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes);
  for (;;) {
    spng_row_info info;
    if (const int error = spng_get_row_info(ctx, &info))
      return Failure(error);
    if (info.row_num >= static_cast<std::uint32_t>(picture.height))
      return Corrupt("row out of range");
    std::uint8_t *row = picture.Row(static_cast<int>(info.row_num));
    std::uint8_t *into = buffer ? buffer.get() : row;
    const int result = spng_decode_row(ctx, into, rowBytes);
    if (result != 0 && result != SPNG_EOI)
      return Failure(result);
    ConvertRow(layout, into, row, picture.width);
    if (result == SPNG_EOI)
      return {};
  }
}

// Interlaced rows arrive in seven passes, each filling some pixels of rows
// across the picture, so the whole picture is decoded first.
DecodeStatus DecodeWhole(spng_ctx *ctx, Layout layout,
                         DecodedPicture &picture) {
  const int format = FormatOf(layout);
  std::size_t bytes = 0;
  if (const int error = spng_decoded_image_size(ctx, format, &bytes))
    return Failure(error);
  std::unique_ptr<std::uint8_t[]> whole;
  std::uint8_t *into = picture.pixels.get();
  if (layout != Layout::kRgb8) {
    whole = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    into = whole.get();
  }
  if (const int error =
          spng_decode_image(ctx, into, bytes, format, SPNG_DECODE_TRNS))
    return Failure(error);
  const std::size_t rowBytes = BytesPerPixel(layout) * picture.width;
  for (int y = 0; y < picture.height; ++y)
    ConvertRow(layout, into + y * rowBytes, picture.Row(y), picture.width);
  return {};
}

} // namespace

DecodeStatus DecodePng(const std::uint8_t *data, std::size_t size,
                       DecodedPicture &picture) {
  const Context ctx(spng_ctx_new(0));
  if (!ctx)
    return MemoryRefused();
  spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide);
  spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxCachedChunkBytes);
  // A damaged text or colour chunk is dropped; damaged image data is not.
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  if (const int error = spng_set_png_buffer(ctx.get(), data, size))
    return Failure(error);
  spng_ihdr ihdr;
  if (const int error = spng_get_ihdr(ctx.get(), &ihdr))
    return Failure(error);

  const Layout layout = LayoutFor(ctx.get(), ihdr);
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  // Besides the picture: one row in libspng's layout, or all of them for an
  // interlaced picture that is not plain RGB.
  std::uint64_t workBytes = BytesPerPixel(layout) * std::uint64_t{ihdr.width};
  if (interlaced && layout != Layout::kRgb8)
    workBytes *= ihdr.height;
  DecodedPicture decoded;
  if (DecodeStatus refused =
          AllocatePicture(ihdr.width, ihdr.height, decoded, workBytes);
      !refused.Ok())
    return refused;
  try {
    const DecodeStatus status = interlaced
                                    ? DecodeWhole(ctx.get(), layout, decoded)
                                    : DecodeByRows(ctx.get(), layout, decoded);
    if (!status.Ok())
      return status;
  } catch (const std::bad_alloc &) {
    return MemoryRefused();
  }
  picture = std::move(decoded);
  return {};
}
