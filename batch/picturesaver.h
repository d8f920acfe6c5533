#ifndef BATCH_PICTURESAVER_H
#define BATCH_PICTURESAVER_H

#include "batch/anaglyphpipeline.h"
#include "batch/formats/chromasubsampling.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/outputformat.h"
#include "image/outcome.h"
#include "image/tgaheader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AtomicFileWriter;
class ByteSink;
class EyeRows;
class WiggleFrames;
struct DecodedPicture;

// How the pictures a run writes are made and encoded.
struct SaveSettings {
  OutputFormat format = OutputFormat::kTga;
  // JPEG quality, 1 to 100.
  int quality = 92;
  ChromaSubsampling subsampling = ChromaSubsampling::k444;
  // The threads that make the rows; 0: one per core.
  int threads = 0;
  // Leave the camera's metadata out of the files written (--strip).
  bool strip = false;
  // A wiggle's distinct frames (2: the eyes alone), each shown 1 / fps
  // seconds; a WebP one encoded without loss.
  int frames = 2;
  double fps = 7;
  bool lossless = false;
  // What the JPEG or PNG file written carries besides its pixels: set for
  // each picture from its eyes.
  EmbeddedMetadata metadata;
};

// What writing a picture came to: kOk, or the failure with what the batch
// tool can say of it beyond the window's notice, said instead of it, or the
// system's error number for the write, sync or rename that failed.
struct SaveResult {
  Outcome outcome = Outcome::kOk;
  std::string detail;
  int error = 0;
};

// Why a columns x rows picture cannot be written in `format`, whose sides
// are limited (MaxSideOf): kWriteFailed with the size it would have and the
// format's limit; kOk when it can.
SaveResult CheckPictureSize(OutputFormat format, std::int64_t columns,
                            std::int64_t rows);
// Why the anaglyph cannot be written in `format`: no overlap (kWriteFailed
// with nothing more to say), an overlap too small for its layout, or a size
// past the format's; kOk when it can.
SaveResult CheckAnaglyph(const AnaglyphPipeline &pipeline, OutputFormat format);
// Why an anaglyph of no pixels is not written.
constexpr const char *kNoOverlap = "the shift leaves no overlap";

// The window's notice for a failure with the reason after it, such as
// "Error in data!!! (No space left on device)".
std::string NoticeWithReason(Outcome outcome, const std::string &reason);
// The system's words for an error number.
std::string SystemMessage(int error);

// Writes the anaglyph: as a TGA file, it is the file "Save 3d " writes, with
// the header of `last`, the picture loaded last.
SaveResult WriteAnaglyph(const AnaglyphPipeline &pipeline,
                         const TgaHeader &last, const SaveSettings &settings,
                         ByteSink &sink);
// Writes the frames of a wiggle as an animation in the settings' format.
SaveResult WriteWiggle(const WiggleFrames &frames, const SaveSettings &settings,
                       ByteSink &sink);
// Each format is written as its writer in the table of writers says: row by
// row as the rows are made, or encoded from the whole picture, made first
// into `picture` (which may be wider or higher than a picture read, up to
// what the format holds).
bool WrittenWhole(OutputFormat format);
SaveResult ComposeAnaglyph(const AnaglyphPipeline &pipeline,
                           const SaveSettings &settings,
                           DecodedPicture &picture);
SaveResult EncodePicture(const DecodedPicture &picture,
                         const SaveSettings &settings, ByteSink &sink);
// The most memory encoding a columns x rows picture in the settings'
// format takes besides the picture.
std::uint64_t EncoderBytes(const SaveSettings &settings, std::int64_t columns,
                           std::int64_t rows);
// Writes the whole of one eye; as a TGA file, top row first.
SaveResult WriteEye(const EyeRows &eye, const SaveSettings &settings,
                    ByteSink &sink);

// A file whose content is all written and only waits to be made the file's:
// synced to the disk and renamed into place. It can be committed on another
// thread while the next picture is made; until then the file at its path
// is as it was. Dropped uncommitted, it is discarded.
class PendingCommit {
public:
  PendingCommit();
  ~PendingCommit();
  PendingCommit(PendingCommit &&) noexcept;
  PendingCommit &operator=(PendingCommit &&) noexcept;

  bool Pending() const { return file != nullptr; }
  // kOk once the file is on the disk under its name, and when nothing is
  // pending; else the failure SaveFile would have given.
  SaveResult Commit();

private:
  friend SaveResult SaveFile(const std::string &path, std::uint64_t size,
                             const std::function<SaveResult(ByteSink &)> &write,
                             PendingCommit *later);
  std::unique_ptr<AtomicFileWriter> file;
};

// Saves the bytes `write` gives at `path`, "-" being the standard output, so
// that the file holds all of them or is left as it was. `size` is the
// file's size where it is known beforehand. With `later`, a file whose bytes
// were all written is left there to be committed, and kOk given for now.
SaveResult SaveFile(const std::string &path, std::uint64_t size,
                    const std::function<SaveResult(ByteSink &)> &write,
                    PendingCommit *later = nullptr);

// The size of the anaglyph file, or of one eye's, where it is known before
// it is made (for an uncompressed format); else
// AtomicFileWriter::kUnknownSize.
std::uint64_t KnownAnaglyphSize(const AnaglyphPipeline &pipeline,
                                const SaveSettings &settings);
std::uint64_t KnownEyeSize(const EyeRows &eye, const SaveSettings &settings);

#endif
