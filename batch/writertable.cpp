#include "batch/writertable.h"

#include "batch/formats/jpegmetadata.h"
#include "batch/formats/pngencoder.h"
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

using Layouts = EnumSet<StereoLayout>;
using Methods = EnumSet<AnaglyphMethod>;

// A TGA file's sides are signed 16-bit numbers; libjpeg writes up to 65500
// a side (a little under the 65535 the JPEG frame header holds); a PNG's
// sides are 31-bit numbers.
// clang-format off
const WriterInfo kWriters[] = {
    {OutputFormat::kTga,  "TGA",  "tga",  {"tga", nullptr},  32767,
     Layouts::Every(), Methods::Every(), false,
     TgaRows, nullptr, NoEncoderBytes, TgaFileSize},
    {OutputFormat::kPng,  "PNG",  "png",  {"png", nullptr},  2147483647,
     Layouts::Every(), Methods::Every(), true,
     PngRows, nullptr, PngBytes, nullptr},
    {OutputFormat::kJpeg, "JPEG", "jpeg", {"jpg", "jpeg"},   65500,
     Layouts::Every(), Methods::Every(), true,
     JpegRows, nullptr, JpegBytes, nullptr},
    {OutputFormat::kMpo,  "MPO",  "mpo",  {"mpo", nullptr},  65500,
     Layouts{StereoLayout::kAnaglyph}, Methods::Every(), true,
     MpoRows, nullptr, MpoBytes, nullptr, LeftAboveRight, 2},
    {OutputFormat::kJps,  "JPS",  "jps",  {"jps", nullptr},  65500,
     Layouts{StereoLayout::kAnaglyph}, Methods::Every(), true,
     JpsRows, nullptr, JpsBytes, nullptr, JpsHalves},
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
           (writer.ownLayout ? ", which lays the eyes out itself" : "");
  if (layout == StereoLayout::kAnaglyph && !writer.methods.Has(method))
    return std::string("--method ") + AnaglyphMethodName(method) +
           " cannot be written as " + writer.name;
  return {};
}
