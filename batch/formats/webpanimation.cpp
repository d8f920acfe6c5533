#include "batch/formats/webpanimation.h"

#include "batch/formats/joinedthreads.h"
#include "platform/bytesink.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Frames encoded at once: each WebP encoder keeps to one or two threads
// however large its picture, so the frames of a wiggle go side by side.
constexpr int kFramesAtOnce = 2;

// The bytes of one encoded frame.
struct EncodedFrame {
  WebPMemoryWriter bytes;
  EncodeStatus status;

  EncodedFrame() { WebPMemoryWriterInit(&bytes); }
  ~EncodedFrame() { WebPMemoryWriterClear(&bytes); }
  EncodedFrame(const EncodedFrame &) = delete;
  EncodedFrame &operator=(const EncodedFrame &) = delete;
};

struct PictureHolder {
  WebPPicture picture;
  PictureHolder() { WebPPictureInit(&picture); }
  ~PictureHolder() { WebPPictureFree(&picture); }
};

EncodeStatus FromPicture(const WebPPicture &picture) {
  // The frames are written to memory, so a write that fails is memory that
  // could not be had; an encoder that stops without a reason could not
  // start its thread.
  if (picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ||
      picture.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY ||
      picture.error_code == VP8_ENC_ERROR_BAD_WRITE ||
      picture.error_code == VP8_ENC_OK)
    return MemoryShort();
  if (picture.error_code == VP8_ENC_ERROR_PARTITION0_OVERFLOW)
    return EncoderFailed("the picture has too many details for a lossy WebP "
                         "file of its size; --lossless can hold it");
  return EncoderFailed("the WebP encoder failed (error " +
                       std::to_string(int(picture.error_code)) + ")");
}

void EncodeFrame(const AnimationFrames &frames, const WebpSettings &settings,
                 int k, EncodedFrame &out) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    out.status = EncoderFailed("the WebP library is not the one built for");
    return;
  }
  // libwebp's slower methods spend far more time for files a few per cent
  // smaller: at 24 megapixels a lossy frame takes 1.5 s at method 2 and
  // 12 s at its default 4 (3 % smaller), and methods 0 and 1 overflow the
  // first partition; a lossless one takes 2 s at method 0 and 6 s at
  // method 1 (1 % smaller).
  config.lossless = settings.lossless ? 1 : 0;
  config.method = settings.lossless ? 0 : 2;
  config.quality = settings.lossless ? 25.0f : float(settings.quality);
  config.thread_level = 1;
  PictureHolder holder;
  WebPPicture &picture = holder.picture;
  picture.width = frames.width;
  picture.height = frames.height;
  picture.use_argb = settings.lossless ? 1 : 0;
  {
    const std::size_t stride = 3 * std::size_t(frames.width);
    std::unique_ptr<std::uint8_t[]> bgr(
        new (std::nothrow) std::uint8_t[stride * std::size_t(frames.height)]);
    if (!bgr) {
      out.status = MemoryShort();
      return;
    }
    frames.make(k, {bgr.get(), frames.width, frames.height, stride, 3});
    if (!WebPPictureImportBGR(&picture, bgr.get(), int(stride))) {
      out.status = MemoryShort();
      return;
    }
  }
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &out.bytes;
  if (!WebPEncode(&config, &picture))
    out.status = FromPicture(picture);
}

// Each frame on a thread of its own, at most kFramesAtOnce at a time; what
// a thread throws (short of memory) is that frame's failure.
void EncodeFrames(const AnimationFrames &frames, const WebpSettings &settings,
                  std::vector<std::unique_ptr<EncodedFrame>> &encoded) {
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int k; (k = next++) < frames.distinct;) {
      try {
        EncodeFrame(frames, settings, k, *encoded[k]);
      } catch (const std::bad_alloc &) {
        encoded[k]->status = MemoryShort();
      }
    }
  };
  const int threads = std::min(kFramesAtOnce, frames.distinct);
  // A thread that cannot be started (no memory for its stack, say) leaves
  // the frames to this one and those that run.
  JoinedThreads running;
  for (int i = 1; i < threads; ++i)
    running.Run(work);
  work();
}

struct MuxHolder {
  WebPMux *mux = WebPMuxNew();
  ~MuxHolder() { WebPMuxDelete(mux); }
};

EncodeStatus MuxFailed(WebPMuxError error) {
  if (error == WEBP_MUX_MEMORY_ERROR)
    return MemoryShort();
  return EncoderFailed("the WebP frames cannot be put together (error " +
                       std::to_string(int(error)) + ")");
}

// A WebP EXIF chunk holds the TIFF structure alone, without the "Exif\0\0"
// a JPEG's APP1 payload starts with.
constexpr std::size_t kExifPrefix = 6;

EncodeStatus AddMetadata(WebPMux *mux, const EmbeddedMetadata &metadata) {
  if (metadata.exif.size() > kExifPrefix) {
    const WebPData exif{metadata.exif.data() + kExifPrefix,
                        metadata.exif.size() - kExifPrefix};
    if (const WebPMuxError error = WebPMuxSetChunk(mux, "EXIF", &exif, 0);
        error != WEBP_MUX_OK)
      return MuxFailed(error);
  }
  if (!metadata.profile.empty()) {
    const WebPData icc{metadata.profile.data(), metadata.profile.size()};
    if (const WebPMuxError error = WebPMuxSetChunk(mux, "ICCP", &icc, 0);
        error != WEBP_MUX_OK)
      return MuxFailed(error);
  }
  return {};
}

} // namespace

EncodeStatus EncodeWebpAnimation(const AnimationFrames &frames,
                                 const WebpSettings &settings, ByteSink &sink) {
  if (frames.width < 1 || frames.height < 1 || frames.width > kWebpMaxSide ||
      frames.height > kWebpMaxSide || frames.distinct < 1)
    return EncoderFailed("a WebP picture cannot be of that size");
  std::vector<std::unique_ptr<EncodedFrame>> encoded;
  for (int k = 0; k < frames.distinct; ++k)
    encoded.push_back(std::make_unique<EncodedFrame>());
  EncodeFrames(frames, settings, encoded);
  for (const auto &frame : encoded)
    if (!frame->status.ok)
      return frame->status;

  MuxHolder holder;
  if (!holder.mux)
    return MemoryShort();
  const int milliseconds =
      std::max(1, static_cast<int>(std::lround(frames.frameSeconds * 1000)));
  for (const int k : frames.sequence) {
    WebPMuxFrameInfo info;
    std::memset(&info, 0, sizeof info);
    info.bitstream = {encoded[k]->bytes.mem, encoded[k]->bytes.size};
    info.duration = milliseconds;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_NO_BLEND;
    if (const WebPMuxError error = WebPMuxPushFrame(holder.mux, &info, 0);
        error != WEBP_MUX_OK)
      return MuxFailed(error);
  }
  const WebPMuxAnimParams looping{0xFFFFFFFF, 0};
  if (const WebPMuxError error =
          WebPMuxSetAnimationParams(holder.mux, &looping);
      error != WEBP_MUX_OK)
    return MuxFailed(error);
  if (const WebPMuxError error =
          WebPMuxSetCanvasSize(holder.mux, frames.width, frames.height);
      error != WEBP_MUX_OK)
    return MuxFailed(error);
  if (const EncodeStatus added = AddMetadata(holder.mux, settings.metadata);
      !added.ok)
    return added;
  WebPData file;
  WebPDataInit(&file);
  if (const WebPMuxError error = WebPMuxAssemble(holder.mux, &file);
      error != WEBP_MUX_OK)
    return MuxFailed(error);
  const bool written = sink.Write(file.bytes, file.size);
  WebPDataClear(&file);
  return written ? EncodeStatus{} : SinkFailed();
}

std::uint64_t WebpAnimationBytes(const WebpSettings &settings,
                                 std::int64_t columns, std::int64_t rows,
                                 int distinct, int shown) {
  const std::uint64_t pixels = std::uint64_t(columns) * std::uint64_t(rows);
  // A frame in the making: its picture in blue, green and red, then in the
  // encoder's own form (YUV, 1.5 bytes a pixel; ARGB, 4, for lossless) and
  // the encoder's working state beside it; each encoded frame, and the
  // file they are put together into, which repeats the frames shown twice.
  // (measured at 24 megapixels: 17 bytes a pixel lossless, under one
  // lossy).
  const std::uint64_t inFlight = settings.lossless
                                     ? 3 * pixels + 4 * pixels + 17 * pixels
                                     : 3 * pixels + 2 * pixels;
  const std::uint64_t encoded = settings.lossless ? 3 * pixels : pixels;
  const int atOnce = std::min(kFramesAtOnce, distinct);
  return std::uint64_t(atOnce) * inFlight +
         std::uint64_t(distinct + shown) * encoded;
}
