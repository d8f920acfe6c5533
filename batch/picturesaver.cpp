/*
 * Turns an anaglyph, a wiggle or a single eye into an encoded file. The writer found for the
 * format decides the path: one with writeRows pulls the rows through the callbacks of a
 * PictureRows, otherwise the whole picture is made in memory first and given to writeWhole. A
 * failure travels up as a SaveResult, and an empty `detail` in it tells SaveFile to add the
 * system's error number. SaveFile opens the destination, runs the caller's `write` on it and
 * commits only what was written in full, at once or later through a PendingCommit.
 */
#include "batch/picturesaver.h"

#include "batch/eyefiles.h"
#include "batch/eyerows.h"
#include "batch/formats/animationframes.h"
#include "batch/formats/decodedpicture.h"
#include "batch/orderedbands.h"
#include "batch/picturerows.h"
#include "batch/wiggleframes.h"
#include "batch/writertable.h"
#include "platform/atomicfile.h"
#include "platform/filebytesink.h"

#include <cstring>
#include <system_error>
#include <unistd.h>

namespace {

// A failed sink leaves `detail` empty on purpose: SaveFile then fills in the error number of the
// sink, which is not known here. An encoder's own reason is passed on as words.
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

// The anaglyph's rows as the pipeline makes them, each band of rows with a
// scratch of its own; as a TGA file, with the header of `last`.
PictureRows RowsOf(const AnaglyphPipeline &pipeline, const TgaHeader &last) {
  // The callbacks hold the pipeline by reference, so these rows must not outlive it. The scratch
  // is made inside the call since several threads may be in it at once.
  return {pipeline.Columns(), pipeline.Rows(),
          [&pipeline](int first, int count, std::uint8_t *out) {
            AnaglyphPipeline::Scratch scratch(pipeline);
            const std::size_t rowBytes = 3 * std::size_t(pipeline.Columns());
            for (int i = first; i < first + count; ++i, out += rowBytes)
              pipeline.Row(i, scratch, out);
          },
          [&pipeline](int rows) { pipeline.RowsDone(rows); }, last};
}

// One eye's rows as they are, each read into its place; as a TGA file, top
// row first.
PictureRows RowsOf(const EyeRows &eye) {
  return {eye.Width(), eye.Height(),
          [&eye](int first, int count, std::uint8_t *out) {
            const std::size_t rowBytes = 3 * std::size_t(eye.Width());
            // Row may fill `out` itself or return a pointer to a row held elsewhere; only the
            // second needs the copy, and memcpy must not be given the same place as source and
            // target.
            for (int y = first; y < first + count; ++y, out += rowBytes)
              if (const std::uint8_t *row = eye.Row(y, out); row != out)
                std::memcpy(out, row, rowBytes);
          },
          [&eye](int rows) { eye.RowsDone(rows); },
          TopFirstTgaHeader(eye.Width(), eye.Height())};
}

} // namespace

SaveResult CheckPictureSize(OutputFormat format, std::int64_t columns,
                            std::int64_t rows) {
  const WriterInfo &writer = WriterOf(format);
  // A file of several pictures holds each of them within the limit.
  const std::int64_t pictureRows = rows / writer.pictures;
  // For a writer of two pictures, 6000 rows are 3000 a picture, and it is 3000 that is compared
  // and reported. A side equal to the limit still passes.
  if (columns <= writer.maxSide && pictureRows <= writer.maxSide)
    return {};
  return {Outcome::kWriteFailed,
          std::string(writer.pictures > 1 ? "each picture" : "the picture") +
              " would be " + std::to_string(columns) + " x " +
              std::to_string(pictureRows) + " pixels, more than " +
              NameWithArticle(format) + " file holds (" +
              std::to_string(writer.maxSide) + " a side)"};
}

SaveResult CheckAnaglyph(const AnaglyphPipeline &pipeline,
                         OutputFormat format) {
  if (!pipeline.Overlaps())
    return {Outcome::kWriteFailed,
            NoticeWithReason(Outcome::kWriteFailed, kNoOverlap)};
  // There is an overlap at this point, so a side of zero comes from a layout that halves a single
  // pixel: 1 / 2 = 0. When both sides are zero, the width is the one named.
  if (pipeline.Columns() == 0 || pipeline.Rows() == 0)
    return {Outcome::kWriteFailed,
            "the overlap is one pixel " +
                std::string(pipeline.Columns() == 0 ? "wide" : "high") +
                ", too little to halve"};
  return CheckPictureSize(format, pipeline.Columns(), pipeline.Rows());
}

SaveResult WriteAnaglyph(const AnaglyphPipeline &pipeline,
                         const TgaHeader &last, const SaveSettings &settings,
                         ByteSink &sink) {
  // Checked before the first byte goes to the sink, so a refusal costs no rows and writes nothing.
  if (SaveResult refused = CheckAnaglyph(pipeline, settings.format);
      refused.outcome != Outcome::kOk)
    return refused;
  const WriterInfo &writer = WriterOf(settings.format);
  if (writer.writeRows)
    return Failed(writer.writeRows(RowsOf(pipeline, last), settings, sink),
                  pipeline.Columns(), pipeline.Rows());
  DecodedPicture anaglyph;
  if (SaveResult refused = ComposeAnaglyph(pipeline, settings, anaglyph);
      refused.outcome != Outcome::kOk)
    return refused;
  return EncodePicture(anaglyph, settings, sink);
}

SaveResult WriteWiggle(const WiggleFrames &frames, const SaveSettings &settings,
                       ByteSink &sink) {
  if (!frames.Overlaps())
    return {Outcome::kWriteFailed,
            NoticeWithReason(Outcome::kWriteFailed, kNoOverlap)};
  if (SaveResult refused =
          CheckPictureSize(settings.format, frames.Width(), frames.Height());
      refused.outcome != Outcome::kOk)
    return refused;
  const WriterInfo &writer = WriterOf(settings.format);
  // Not every writer has writeFrames, so it is tested before it is called and before a frame is
  // made.
  if (!writer.writeFrames)
    return {Outcome::kWriteFailed,
            std::string("a ") + writer.name + " file holds no animation"};
  // The writer asks for frame k through the callback, which makes it straight into the writer's
  // own view; `frames` and `settings` are held by reference and need to last only until
  // writeFrames returns. The last field is the seconds a frame is shown: the default 7 fps gives 1
  // / 7, about 0.143.
  const AnimationFrames animation{frames.Width(),
                                  frames.Height(),
                                  frames.Distinct(),
                                  frames.Sequence(),
                                  [&](int k, const MutablePictureView &into) {
                                    frames.Make(k, into, settings.threads);
                                  },
                                  1 / settings.fps};
  return Failed(writer.writeFrames(animation, settings, sink), frames.Width(),
                frames.Height());
}

// Tests the same field as the branches in WriteAnaglyph and WriteEye, so the answer agrees with
// the path they take.
bool WrittenWhole(OutputFormat format) {
  return WriterOf(format).writeRows == nullptr;
}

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
  // The rows go straight to their final place in `picture`, so the buffer offered to a band stays
  // unused, and the second callback has nothing to write and just returns true.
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
  // Calls writeWhole without testing for it, so the format's writer must have one; WriteAnaglyph
  // and WriteEye come here only after finding that writeRows is not set.
  return Failed(
      WriterOf(settings.format).writeWhole(ViewOf(picture), settings, sink),
      picture.width, picture.height);
}

std::uint64_t EncoderBytes(const SaveSettings &settings, std::int64_t columns,
                           std::int64_t rows) {
  return WriterOf(settings.format).encoderBytes(settings, columns, rows);
}

SaveResult WriteEye(const EyeRows &eye, const SaveSettings &settings,
                    ByteSink &sink) {
  const WriterInfo &writer = WriterOf(settings.format);
  if (writer.writeRows)
    return Failed(writer.writeRows(RowsOf(eye), settings, sink), eye.Width(),
                  eye.Height());
  DecodedPicture picture;
  if (const DecodeStatus refused =
          AllocatePicture(eye.Width(), eye.Height(), picture);
      !refused.Ok())
    return ShortOfMemory(refused);
  // The callback made for row writers is asked once for all the rows. It puts them 3 x width bytes
  // apart, so this counts on the picture's rows lying in memory without gaps.
  RowsOf(eye).make(0, eye.Height(), picture.Row(0));
  return EncodePicture(picture, settings, sink);
}

std::uint64_t KnownAnaglyphSize(const AnaglyphPipeline &pipeline,
                                const SaveSettings &settings) {
  const WriterInfo &writer = WriterOf(settings.format);
  // An anaglyph without pixels is given no size, as CheckAnaglyph refuses it before anything is
  // written.
  if (!writer.fileSize || pipeline.Columns() == 0 || pipeline.Rows() == 0)
    return AtomicFileWriter::kUnknownSize;
  return writer.fileSize(pipeline.Columns(), pipeline.Rows());
}

std::uint64_t KnownEyeSize(const EyeRows &eye, const SaveSettings &settings) {
  const WriterInfo &writer = WriterOf(settings.format);
  if (!writer.fileSize)
    return AtomicFileWriter::kUnknownSize;
  return writer.fileSize(eye.Width(), eye.Height());
}

std::string NoticeWithReason(Outcome outcome, const std::string &reason) {
  // The notice may be null, and a std::string must not be built from a null pointer; the result
  // then reads "cannot be opened (reason)".
  const char *notice = InfoOf(outcome).notice;
  return std::string(notice ? notice : "cannot be opened") + " (" + reason +
         ")";
}

std::string SystemMessage(int error) {
  return std::generic_category().message(error);
}

// Defaulted here and not in the header, where AtomicFileWriter is only declared: destroying the
// unique_ptr needs the complete type.
PendingCommit::PendingCommit() = default;
PendingCommit::~PendingCommit() = default;
PendingCommit::PendingCommit(PendingCommit &&) noexcept = default;
PendingCommit &PendingCommit::operator=(PendingCommit &&) noexcept = default;

SaveResult PendingCommit::Commit() {
  if (!file)
    return {};
  const bool committed = file->Commit();
  // Read before the reset destroys the writer that holds it. The writer is let go after a failure
  // too, so a second Commit finds nothing pending and gives kOk: the first result is the one to
  // keep.
  const int error = file->Error();
  file.reset();
  return committed ? SaveResult{}
                   : SaveResult{Outcome::kWriteFailed, {}, error};
}

SaveResult SaveFile(const std::string &path, std::uint64_t size,
                    const std::function<SaveResult(ByteSink &)> &write,
                    PendingCommit *later) {
  // Bytes sent to the standard output cannot be held back for a commit, so `later` is left
  // untouched here and a failure may come after part of them has gone out.
  if (path == "-") {
    FileByteSink standardOutput(STDOUT_FILENO);
    SaveResult written = write(standardOutput);
    if (written.outcome != Outcome::kOk && written.detail.empty())
      written.error = standardOutput.Error();
    return written;
  }
  auto file = std::make_unique<AtomicFileWriter>();
  // Running out of space while opening is told as a failed write, since the name itself was not
  // the trouble.
  if (!file->Open(path.c_str(), size))
    return {file->OutOfSpace() ? Outcome::kWriteFailed : Outcome::kCannotCreate,
            {},
            file->Error()};
  // Returning from here destroys the writer uncommitted, which discards what it was given. The
  // error number is added only where there are no words to explain the failure.
  if (SaveResult written = write(*file); written.outcome != Outcome::kOk) {
    if (written.detail.empty())
      written.error = file->Error();
    return written;
  }
  PendingCommit pending;
  pending.file = std::move(file);
  // The assignment drops whatever `later` still held, uncommitted, so an earlier file must be
  // committed before the same object is passed again.
  if (later) {
    *later = std::move(pending);
    return {};
  }
  return pending.Commit();
}
