#include "batch/formats/pngdecoder.h"

#include "batch/formats/pngchunkstream.h"
#include "batch/formats/pngpalette.h"

#include <memory>
#include <new>
#include <optional>
#include <spng.h>
#include <utility>

namespace {

struct ContextDeleter {
  void operator()(spng_ctx *ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

int ReadStream(spng_ctx *, void *user, void *into, std::size_t length) {
  auto *stream = static_cast<PngChunkStream *>(user);
  return stream->Read(static_cast<std::uint8_t *>(into), length) == length
             ? 0
             : SPNG_IO_EOF;
}

// libspng reading from `stream`, which must outlive it, with the limits
// every file is read under.
Context Open(PngChunkStream &stream) {
  Context ctx(spng_ctx_new(0));
  if (!ctx)
    return ctx;
  spng_set_image_limits(ctx.get(), kMaxPictureSide, kMaxPictureSide);
  // A damaged transparency chunk is dropped; damaged image data is not.
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  if (spng_set_png_stream(ctx.get(), ReadStream, &stream) != 0)
    ctx.reset();
  return ctx;
}

// The form libspng hands the rows over in: the file's own packed indices for
// a palette picture, otherwise expanded to 8 or 16 bits a component.
enum class Layout { kPalette, kRgb8, kRgba8, kRgba16 };

Layout LayoutFor(const spng_ihdr &ihdr, bool transparent) {
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED)
    return Layout::kPalette;
  if (ihdr.bit_depth == 16)
    return Layout::kRgba16;
  transparent = transparent ||
                ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  return transparent ? Layout::kRgba8 : Layout::kRgb8;
}

int FormatOf(Layout layout) {
  switch (layout) {
  case Layout::kPalette:
    return SPNG_FMT_PNG;
  case Layout::kRgb8:
    return SPNG_FMT_RGB8;
  case Layout::kRgba8:
    return SPNG_FMT_RGBA8;
  default:
    return SPNG_FMT_RGBA16;
  }
}

// One row in libspng's layout.
std::uint64_t RowBytes(Layout layout, const spng_ihdr &ihdr) {
  const std::uint64_t width = ihdr.width;
  switch (layout) {
  case Layout::kPalette:
    return (width * ihdr.bit_depth + 7) / 8;
  case Layout::kRgb8:
    return 3 * width;
  case Layout::kRgba8:
    return 4 * width;
  default:
    return 8 * width;
  }
}

// numerator / denominator to the nearest integer; the denominators used here
// are odd, so no value lies halfway.
constexpr std::uint32_t Rounded(std::uint64_t numerator,
                                std::uint64_t denominator) {
  return static_cast<std::uint32_t>((2 * numerator + denominator) /
                                    (2 * denominator));
}

// One row of expanded components to blue, green, red; `from` and `to` may be
// the same row.
void ConvertRow(Layout layout, const std::uint8_t *from, std::uint8_t *to,
                int width) {
  switch (layout) {
  case Layout::kPalette: // through its PngPalette
    return;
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

// How the rows libspng gives become the picture's.
class Rows {
public:
  // `palette` for a palette picture, null otherwise.
  Rows(Layout layout, std::size_t rowBytes, int width,
       const PngPalette *palette)
      : layout(layout), rowBytes(rowBytes), width(width), palette(palette) {}

  Layout Form() const { return layout; }
  std::size_t Bytes() const { return rowBytes; }
  // Whether a row can be converted where libspng wrote it.
  bool InPlace() const { return layout == Layout::kRgb8; }
  DecodeStatus Convert(const std::uint8_t *from, std::uint8_t *to) const {
    if (!palette) {
      ConvertRow(layout, from, to, width);
      return {};
    }
    if (!palette->ConvertRow(from, to, width))
      return Corrupt("palette index past the end of the palette");
    return {};
  }

private:
  Layout layout;
  std::size_t rowBytes;
  int width;
  const PngPalette *palette;
};

// Rows come one at a time, each converted in place or from a row buffer.
DecodeStatus DecodeByRows(spng_ctx *ctx, const Rows &rows,
                          DecodedPicture &picture) {
  const int flags = SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE;
  if (const int error =
          spng_decode_image(ctx, nullptr, 0, FormatOf(rows.Form()), flags))
    return Failure(error);
  std::unique_ptr<std::uint8_t[]> buffer;
  if (!rows.InPlace())
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(rows.Bytes());
  for (;;) {
    spng_row_info info;
    if (const int error = spng_get_row_info(ctx, &info))
      return Failure(error);
    if (info.row_num >= static_cast<std::uint32_t>(picture.height))
      return Corrupt("row out of range");
    std::uint8_t *row = picture.Row(static_cast<int>(info.row_num));
    std::uint8_t *into = buffer ? buffer.get() : row;
    const int result = spng_decode_row(ctx, into, rows.Bytes());
    if (result != 0 && result != SPNG_EOI)
      return Failure(result);
    if (DecodeStatus refused = rows.Convert(into, row); !refused.Ok())
      return refused;
    if (result == SPNG_EOI)
      return {};
  }
}

// Interlaced rows arrive in seven passes, each filling some pixels of rows
// across the picture, so the whole picture is decoded first.
DecodeStatus DecodeWhole(spng_ctx *ctx, const Rows &rows,
                         DecodedPicture &picture) {
  const int format = FormatOf(rows.Form());
  std::size_t bytes = 0;
  if (const int error = spng_decoded_image_size(ctx, format, &bytes))
    return Failure(error);
  std::unique_ptr<std::uint8_t[]> whole;
  std::uint8_t *into = picture.pixels.get();
  if (!rows.InPlace()) {
    // libspng puts interlaced indices of fewer than 8 bits into place by
    // adding their bits to what the store holds, so it must start as 0.
    whole = rows.Form() == Layout::kPalette
                ? std::make_unique<std::uint8_t[]>(bytes)
                : std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    into = whole.get();
  }
  if (const int error =
          spng_decode_image(ctx, into, bytes, format, SPNG_DECODE_TRNS))
    return Failure(error);
  for (int y = 0; y < picture.height; ++y)
    if (DecodeStatus refused =
            rows.Convert(into + y * rows.Bytes(), picture.Row(y));
        !refused.Ok())
      return refused;
  return {};
}

// The palette as libspng read it, with the alphas of its tRNS chunk.
std::optional<PngPalette> PaletteOf(spng_ctx *ctx, const spng_ihdr &ihdr) {
  if (ihdr.color_type != SPNG_COLOR_TYPE_INDEXED)
    return std::nullopt;
  spng_plte plte{};
  if (spng_get_plte(ctx, &plte) != 0)
    plte.n_entries = 0;
  spng_trns trns{};
  if (spng_get_trns(ctx, &trns) != 0)
    trns.n_type3_entries = 0;
  PngPalette palette(ihdr.bit_depth, static_cast<int>(plte.n_entries));
  for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
    const spng_plte_entry &colour = plte.entries[i];
    const std::uint8_t alpha =
        i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
    palette.SetColour(static_cast<int>(i), colour.red, colour.green,
                      colour.blue, alpha);
  }
  return palette;
}

} // namespace

DecodeStatus DecodePng(const std::uint8_t *data, std::size_t size,
                       DecodedPicture &picture) {
  PngChunkStream stream(data, size);
  Context ctx = Open(stream);
  if (!ctx)
    return MemoryRefused();
  spng_ihdr ihdr;
  if (const int error = spng_get_ihdr(ctx.get(), &ihdr))
    return Failure(error);
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED &&
      stream.PaletteEntries() > 0 &&
      stream.TransparencyBytes() > stream.PaletteEntries())
    return Corrupt("transparency (tRNS) for more colours than the palette");

  const Layout layout = LayoutFor(ihdr, stream.TransparencyBytes() >= 0);
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  // Besides the picture: one row in libspng's layout, or all of them for an
  // interlaced picture that is not plain RGB.
  std::uint64_t workBytes = RowBytes(layout, ihdr);
  if (interlaced && layout != Layout::kRgb8)
    workBytes *= ihdr.height;
  DecodedPicture decoded;
  if (DecodeStatus refused =
          AllocatePicture(ihdr.width, ihdr.height, decoded, workBytes);
      !refused.Ok())
    return refused;

  if (const int error = spng_decode_chunks(ctx.get()))
    return Failure(error);

  const std::optional<PngPalette> palette = PaletteOf(ctx.get(), ihdr);
  const Rows rows(layout, RowBytes(layout, ihdr), decoded.width,
                  palette ? &*palette : nullptr);
  try {
    const DecodeStatus status = interlaced
                                    ? DecodeWhole(ctx.get(), rows, decoded)
                                    : DecodeByRows(ctx.get(), rows, decoded);
    if (!status.Ok())
      return status;
  } catch (const std::bad_alloc &) {
    return MemoryRefused();
  }
  picture = std::move(decoded);
  return {};
}
