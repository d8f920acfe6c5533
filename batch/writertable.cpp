#include "batch/writertable.h"

#include "batch/formats/gifanimation.h"
#include "batch/formats/jpegmetadata.h"
#include "batch/formats/pngencoder.h"
#include "batch/formats/webpanimation.h"
#include "batch/jpegrowswriter.h"
#include "batch/mporowswriter.h"
#include "batch/picturerows.h"
#include "batch/picturesaver.h"
#include "batch/stripedjpegwriter.h"
#include "batch/tgarows.h"
#include "image/tgacodec.h"

#include <algorithm>
#include <iterator>

namespace {

EncodeStatus TgaRows(const PictureRows &picture, const SaveSettings &settings,
                     ByteSink &sink) {
  return WriteTgaRows(picture, sink, settings.threads);
}

std::uint64_t TgaFileSize(std::int64_t columns, std::int64_t rows) {
  return kTgaHeaderSize + 3 * static_cast<std::uint64_t>(columns) *
                              static_cast<std::uint64_t>(rows);
}

std::uint64_t NoEncoderBytes(const SaveSettings &, std::int64_t, std::int64_t) {
  return 0;
}

// Filtered and compressed in bands on the threads, as the rows come.
EncodeStatus PngRows(const PictureRows &picture, const SaveSettings &settings,
                     ByteSink &sink) {
  return EncodePng(picture.columns, picture.rows, picture.make, sink,
                   settings.threads, kPngBandBytes, settings.metadata);
}

std::uint64_t PngBytes(const SaveSettings &settings, std::int64_t columns,
                       std::int64_t rows) {
  return PngEncoderBytes(static_cast<int>(columns), static_cast<int>(rows),
                         settings.threads);
}

// Encoded band by band on this thread while the next bands are made.
EncodeStatus JpegRows(const PictureRows &picture, const SaveSettings &settings,
                      ByteSink &sink) {
  return EncodeJpegRows(picture, sink, settings.quality, settings.subsampling,
                        settings.metadata);
}

std::uint64_t JpegBytes(const SaveSettings &, std::int64_t columns,
                        std::int64_t) {
  return JpegRowsBytes(columns);
}

// The two eyes as two pictures, the left eye's first: the rows of the
// over-under layout, its halves encoded one after the other.
EncodeStatus MpoRows(const PictureRows &picture, const SaveSettings &settings,
                     ByteSink &sink) {
  return EncodeMpoRows(picture, sink, settings.quality, settings.subsampling,
                       settings.metadata);
}

std::uint64_t MpoBytes(const SaveSettings &, std::int64_t columns,
                       std::int64_t) {
  return MpoRowsBytes(columns);
}

// Twice as wide as an eye: encoded in stripes on several threads.
EncodeStatus JpsRows(const PictureRows &picture, const SaveSettings &settings,
                     ByteSink &sink) {
  return EncodeJpegStripes(picture, sink, settings.quality,
                           settings.subsampling,
                           JpegMetadataSegments(settings.metadata));
}

std::uint64_t JpsBytes(const SaveSettings &, std::int64_t columns,
                       std::int64_t) {
  return JpegStripesBytes(columns);
}

StereoLayout LeftAboveRight(JpsOrder) { return StereoLayout::kOverUnder; }

// Side by side at full width, the right eye on the left half unless the
// order is parallel.
StereoLayout JpsHalves(JpsOrder order) {
  return order == JpsOrder::kParallel ? StereoLayout::kSideBySide
                                      : StereoLayout::kCrossEyed;
}

WebpSettings WebpOf(const SaveSettings &settings) {
  return {settings.quality, settings.lossless, settings.threads,
          settings.metadata};
}

// A wiggle's distinct frames encoded at once on threads.
EncodeStatus WebpFrames(const AnimationFrames &frames,
                        const SaveSettings &settings, ByteSink &sink) {
  return EncodeWebpAnimation(frames, WebpOf(settings), sink);
}

std::uint64_t WebpBytes(const SaveSettings &settings, std::int64_t columns,
                        std::int64_t rows) {
  return WebpAnimationBytes(WebpOf(settings), columns, rows, settings.frames,
                            2 * settings.frames - 2);
}

// One palette for all the frames, each mapped to it on a thread.
EncodeStatus GifFrames(const AnimationFrames &frames,
                       const SaveSettings &settings, ByteSink &sink) {
  return EncodeGifAnimation(frames, settings.threads, sink);
}

std::uint64_t GifBytes(const SaveSettings &settings, std::int64_t columns,
                       std::int64_t rows) {
  return GifAnimationBytes(columns, rows, settings.frames);
}

using Layouts = EnumSet<StereoLayout>;
using Methods = EnumSet<AnaglyphMethod>;

// What the formats of still pictures hold: every layout but the wiggle.
constexpr Layouts kStill = Layouts::Every().Without(StereoLayout::kWiggle);

// A TGA file's sides are signed 16-bit numbers; libjpeg writes up to 65500
// a side (a little under the 65535 the JPEG frame header holds); a PNG's
// sides are 31-bit numbers; a WebP picture's are 14-bit ones, a GIF's
// 16-bit ones. An animated
// format holds the wiggle only.
// clang-format off
const WriterInfo kWriters[] = {
    {OutputFormat::kTga,  "TGA",  "tga",  {"tga", nullptr},  32767,
     kStill, Methods::Every(), false,
     TgaRows, nullptr, NoEncoderBytes, TgaFileSize},
    {OutputFormat::kPng,  "PNG",  "png",  {"png", nullptr},  2147483647,
     kStill, Methods::Every(), true,
     PngRows, nullptr, PngBytes, nullptr},
    {OutputFormat::kJpeg, "JPEG", "jpeg", {"jpg", "jpeg"},   65500,
     kStill, Methods::Every(), true,
     JpegRows, nullptr, JpegBytes, nullptr},
    {OutputFormat::kMpo,  "MPO",  "mpo",  {"mpo", nullptr},  65500,
     Layouts{StereoLayout::kAnaglyph}, Methods::Every(), true,
     MpoRows, nullptr, MpoBytes, nullptr, LeftAboveRight, 2},
    {OutputFormat::kJps,  "JPS",  "jps",  {"jps", nullptr},  65500,
     Layouts{StereoLayout::kAnaglyph}, Methods::Every(), true,
     JpsRows, nullptr, JpsBytes, nullptr, JpsHalves},
    {OutputFormat::kWebp, "WebP", "webp", {"webp", nullptr}, kWebpMaxSide,
     {StereoLayout::kWiggle}, Methods::Every(), true,
     nullptr, nullptr, WebpBytes, nullptr, nullptr, 1, WebpFrames},
    {OutputFormat::kGif,  "GIF",  "gif",  {"gif", nullptr},  kGifMaxSide,
     {StereoLayout::kWiggle}, Methods::Every(), false,
     nullptr, nullptr, GifBytes, nullptr, nullptr, 1, GifFrames},
};
// clang-format on

} // namespace

std::span<const WriterInfo> Writers() { return kWriters; }

const WriterInfo &WriterOf(OutputFormat format) {
  const auto *found = std::find_if(
      std::begin(kWriters), std::end(kWriters),
      [format](const WriterInfo &writer) { return writer.format == format; });
  return found != std::end(kWriters) ? *found : kWriters[0];
}

StereoLayout LayoutWritten(OutputFormat format, StereoLayout asked,
                           JpsOrder order) {
  const WriterInfo &writer = WriterOf(format);
  return writer.ownLayout ? writer.ownLayout(order) : asked;
}

std::string WhyNotAccepted(const WriterInfo &writer, StereoLayout layout,
                           AnaglyphMethod method) {
  if (!writer.layouts.Has(layout))
    return std::string("--layout ") + StereoLayoutName(layout) +
           " cannot be written as " + writer.name +
           (writer.ownLayout ? std::string(", which lays the eyes out itself")
            : writer.writeFrames ? std::string(", which holds the wiggle only")
                                 : std::string());
  if (layout == StereoLayout::kAnaglyph && !writer.methods.Has(method))
    return std::string("--method ") + AnaglyphMethodName(method) +
           " cannot be written as " + writer.name;
  return {};
}
