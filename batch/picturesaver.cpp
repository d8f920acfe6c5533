#include "batch/picturesaver.h"

#include "batch/anaglyphjpeg.h"
#include "batch/anaglyphtga.h"
#include "batch/eyefiles.h"
#include "batch/eyerows.h"
#include "batch/formats/decodedpicture.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/pngencoder.h"
#include "batch/formats/tgaencoder.h"
#include "batch/orderedbands.h"
#include "image/tgacodec.h"
#include "platform/atomicfile.h"
#include "platform/filebytesink.h"

#include <cstring>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

SaveResult Failed(const EncodeStatus &status, int width, int height) {
  if (status.ok)
    return {};
  if (status.shortOfMemory)
    return {Outcome::kSizeNotSupported,
            "not enough memory to write a " + std::to_string(width) + " x " +
                std::to_string(height) + " picture now"};
  return {Outcome::kWriteFailed, status.sinkFailed ? "" : status.reason};
}

SaveResult ShortOfMemory(const DecodeStatus &status) {
  return {status.result, status.Message()};
}

} // namespace

SaveResult CheckPictureSize(OutputFormat format, std::int64_t columns,
                            std::int64_t rows) {
  const std::int64_t most = MaxSideOf(format);
  if (columns <= most && rows <= most)
    return {};
  return {Outcome::kWriteFailed,
          "the picture would be " + std::to_string(columns) + " x " +
              std::to_string(rows) + " pixels, more than a " + NameOf(format) +
              " file holds (" + std::to_string(most) + " a side)"};
}

SaveResult CheckAnaglyph(const AnaglyphPipeline &pipeline,
                         OutputFormat format) {
  if (!pipeline.Overlaps())
    return {Outcome::kWriteFailed,
            NoticeWithReason(Outcome::kWriteFailed, kNoOverlap)};
  return CheckPictureSize(format, pipeline.Columns(), pipeline.Rows());
}

SaveResult WriteAnaglyph(const AnaglyphPipeline &pipeline,
                         const TgaHeader &last, const SaveSettings &settings,
                         ByteSink &sink) {
  if (SaveResult refused = CheckAnaglyph(pipeline, settings.format);
      refused.outcome != Outcome::kOk)
    return refused;
  if (settings.format == OutputFormat::kTga)
    return WriteAnaglyphTga(pipeline, last, sink, settings.threads)
               ? SaveResult{}
               : SaveResult{Outcome::kWriteFailed, {}};
  if (settings.format == OutputFormat::kPng) {
    // Row by row, in bands on the threads, as the rows come.
    const auto rows = [&pipeline](int first, int count, std::uint8_t *out) {
      AnaglyphPipeline::Scratch scratch(pipeline);
      const std::size_t rowBytes = 3 * std::size_t(pipeline.Columns());
      for (int i = first; i < first + count; ++i, out += rowBytes)
        pipeline.Row(i, scratch, out);
    };
    return Failed(EncodePng(pipeline.Columns(), pipeline.Rows(), rows, sink,
                            settings.threads, kPngBandBytes, settings.metadata),
                  pipeline.Columns(), pipeline.Rows());
  }
  return Failed(EncodeAnaglyphJpeg(pipeline, sink, settings.quality,
                                   settings.subsampling, settings.metadata),
                pipeline.Columns(), pipeline.Rows());
}

bool WrittenWhole(OutputFormat format) { return format == OutputFormat::kJpeg; }

SaveResult ComposeAnaglyph(const AnaglyphPipeline &pipeline,
                           const SaveSettings &settings,
                           DecodedPicture &picture) {
  if (const DecodeStatus refused =
          AllocatePictureUpTo(pipeline.Columns(), pipeline.Rows(),
                              MaxSideOf(settings.format), picture);
      !refused.Ok())
    return ShortOfMemory(refused);
  const OrderedBands bands{pipeline.Rows(), picture.RowBytes(),
                           settings.threads};
  bands.Run(
      [&](int first, int count, std::uint8_t *) {
        AnaglyphPipeline::Scratch scratch(pipeline);
        for (int i = first; i < first + count; ++i)
          pipeline.Row(i, scratch, picture.Row(i));
      },
      [](const std::uint8_t *, std::size_t) { return true; });
  return {};
}

SaveResult EncodePicture(const DecodedPicture &picture,
                         const SaveSettings &settings, ByteSink &sink) {
  switch (settings.format) {
  case OutputFormat::kPng:
    return Failed(EncodePng(ViewOf(picture), sink, settings.threads,
                            kPngBandBytes, settings.metadata),
                  picture.width, picture.height);
  case OutputFormat::kJpeg:
    return Failed(EncodeJpeg(ViewOf(picture), sink, settings.quality,
                             settings.subsampling, settings.metadata),
                  picture.width, picture.height);
  case OutputFormat::kTga:
    break;
  }
  return Failed(EncodeTga(ViewOf(picture), sink), picture.width,
                picture.height);
}

std::uint64_t EncoderBytes(const SaveSettings &settings, std::int64_t columns,
                           std::int64_t rows) {
  switch (settings.format) {
  case OutputFormat::kPng:
    return PngEncoderBytes(static_cast<int>(columns), static_cast<int>(rows),
                           settings.threads);
  case OutputFormat::kJpeg:
    return JpegEncoderBytes(static_cast<int>(columns), static_cast<int>(rows));
  case OutputFormat::kTga:
    break;
  }
  return 0;
}

SaveResult WriteEye(const EyeRows &eye, const SaveSettings &settings,
                    ByteSink &sink) {
  if (settings.format == OutputFormat::kTga) {
    // Row by row, as the rows come: no copy of the whole picture.
    std::uint8_t head[kTgaHeaderSize];
    EncodeTgaHeader(TopFirstTgaHeader(eye.Width(), eye.Height()), eye.Width(),
                    eye.Height(), head);
    if (!sink.Write(head, sizeof head))
      return {Outcome::kWriteFailed, {}};
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(eye.Width());
    const OrderedBands bands{eye.Height(), rowBytes, 1};
    const bool written = bands.Run(
        [&](int first, int count, std::uint8_t *out) {
          std::vector<std::uint8_t> scratch(rowBytes);
          for (int y = first; y < first + count; ++y, out += rowBytes)
            std::memcpy(out, eye.Row(y, scratch.data()), rowBytes);
        },
        [&](const std::uint8_t *bytes, std::size_t size) {
          return sink.Write(bytes, size);
        });
    return written ? SaveResult{} : SaveResult{Outcome::kWriteFailed, {}};
  }
  DecodedPicture picture;
  if (const DecodeStatus refused =
          AllocatePicture(eye.Width(), eye.Height(), picture);
      !refused.Ok())
    return ShortOfMemory(refused);
  std::vector<std::uint8_t> scratch(picture.RowBytes());
  for (int y = 0; y < eye.Height(); ++y)
    std::memcpy(picture.Row(y), eye.Row(y, scratch.data()), picture.RowBytes());
  return EncodePicture(picture, settings, sink);
}

std::uint64_t KnownAnaglyphSize(const AnaglyphPipeline &pipeline,
                                const SaveSettings &settings) {
  if (settings.format != OutputFormat::kTga || !pipeline.Overlaps())
    return AtomicFileWriter::kUnknownSize;
  return kTgaHeaderSize + 3 * static_cast<std::uint64_t>(pipeline.Columns()) *
                              static_cast<std::uint64_t>(pipeline.Rows());
}

std::uint64_t KnownEyeSize(const EyeRows &eye, const SaveSettings &settings) {
  if (settings.format != OutputFormat::kTga)
    return AtomicFileWriter::kUnknownSize;
  return kTgaHeaderSize + 3 * static_cast<std::uint64_t>(eye.Width()) *
                              static_cast<std::uint64_t>(eye.Height());
}

std::string NoticeWithReason(Outcome outcome, const std::string &reason) {
  const char *notice = InfoOf(outcome).notice;
  return std::string(notice ? notice : "cannot be opened") + " (" + reason +
         ")";
}

std::string SystemMessage(int error) {
  return std::generic_category().message(error);
}

PendingCommit::PendingCommit() = default;
PendingCommit::~PendingCommit() = default;
PendingCommit::PendingCommit(PendingCommit &&) noexcept = default;
PendingCommit &PendingCommit::operator=(PendingCommit &&) noexcept = default;

SaveResult PendingCommit::Commit() {
  if (!file)
    return {};
  const bool committed = file->Commit();
  const int error = file->Error();
  file.reset();
  return committed ? SaveResult{}
                   : SaveResult{Outcome::kWriteFailed, {}, error};
}

SaveResult SaveFile(const std::string &path, std::uint64_t size,
                    const std::function<SaveResult(ByteSink &)> &write,
                    PendingCommit *later) {
  if (path == "-") {
    FileByteSink standardOutput(STDOUT_FILENO);
    SaveResult written = write(standardOutput);
    if (written.outcome != Outcome::kOk && written.detail.empty())
      written.error = standardOutput.Error();
    return written;
  }
  auto file = std::make_unique<AtomicFileWriter>();
  if (!file->Open(path.c_str(), size))
    return {file->OutOfSpace() ? Outcome::kWriteFailed : Outcome::kCannotCreate,
            {},
            file->Error()};
  if (SaveResult written = write(*file); written.outcome != Outcome::kOk) {
    if (written.detail.empty())
      written.error = file->Error();
    return written;
  }
  PendingCommit pending;
  pending.file = std::move(file);
  if (later) {
    *later = std::move(pending);
    return {};
  }
  return pending.Commit();
}
