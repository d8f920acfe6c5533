#include "batch/formats/pngencoder.h"

#include <memory>
#include <spng.h>
#include <vector>

namespace {

// zlib's level 3: on format_bench's 24-megapixel anaglyph, a file 0.1%
// smaller than its default level 6 gives, in about half the time.
constexpr int kCompressionLevel = 3;

struct ContextDeleter {
  void operator()(spng_ctx *ctx) const { spng_ctx_free(ctx); }
};

struct Output {
  ByteSink *sink;
  bool failed = false;
};

int WriteToSink(spng_ctx *, void *user, void *data, std::size_t length) {
  auto *output = static_cast<Output *>(user);
  if (!output->sink->Write(data, length)) {
    output->failed = true;
    return SPNG_IO_ERROR;
  }
  return 0;
}

EncodeStatus Failure(int error, const Output &output) {
  if (output.failed)
    return SinkFailed();
  return EncoderFailed(spng_strerror(error));
}

} // namespace

EncodeStatus EncodePng(const PictureView &picture, ByteSink &sink) {
  const std::unique_ptr<spng_ctx, ContextDeleter> ctx(
      spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx)
    return EncoderFailed("out of memory");
  Output output{&sink};
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(picture.width);
  ihdr.height = static_cast<std::uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int error = spng_set_png_stream(ctx.get(), WriteToSink, &output);
  if (!error)
    error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL,
                            kCompressionLevel);
  if (!error)
    error = spng_set_ihdr(ctx.get(), &ihdr);
  if (!error)
    error = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                              SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  if (error)
    return Failure(error, output);

  const std::size_t rowBytes = 3 * static_cast<std::size_t>(picture.width);
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t *from = picture.Row(y);
    for (std::size_t x = 0; x < rowBytes;
         x += 3, from += picture.bytesPerPixel) {
      row[x] = from[2];
      row[x + 1] = from[1];
      row[x + 2] = from[0];
    }
    error = spng_encode_row(ctx.get(), row.data(), rowBytes);
    // The last row finishes the file and reports the end of the image.
    if (error && !(error == SPNG_EOI && y == picture.height - 1))
      return Failure(error, output);
  }
  if (output.failed)
    return SinkFailed();
  return {};
}

std::uint64_t PngEncoderBytes(int width) {
  constexpr std::uint64_t kRows = 8;
  constexpr std::uint64_t kCompressorBytes = 1 << 20;
  return kRows * (3 * std::uint64_t(width) + 1) + kCompressorBytes;
}
