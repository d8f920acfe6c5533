/*
 * Takes the one or two files behind a stereo pair from their names to two row sources with
 * headers, metadata and matched colours. FindPair or FindStereo comes first and settles the mode;
 * ReadWhole then loads and describes the files not read by rows, and the size and memory queries
 * work from those descriptions. Open decodes or wraps the eyes, converts colours and releases what
 * was loaded. StreamedPicture alone decides whether an eye is decoded row by row, so the estimates
 * and Open agree as long as StreamJpeg is not called between them.
 */
#include "batch/eyefiles.h"

#include "batch/decodedeyerows.h"
#include "batch/formats/bothatonce.h"
#include "batch/formats/colourplan.h"
#include "batch/formats/decodememory.h"
#include "batch/formats/exifrewrite.h"
#include "batch/formats/picturedescription.h"
#include "batch/formats/picturefile.h"
#include "batch/formats/picturereader.h"
#include "batch/formats/srgbconversion.h"
#include "batch/pairmemory.h"
#include "batch/streamedjpegeye.h"
#include "batch/tgaeyerows.h"
#include "image/tgacodec.h"
#include "platform/pixelmemory.h"
#include "platform/quotedname.h"
#include "platform/regularfile.h"
#include "platform/seekablefilesource.h"

#include <new>
#include <strings.h>
#include <unistd.h>

namespace {

void TakeDecoded(DecodedPicture picture, OpenedEye &eye) {
  // The sizes are read before the move, since a moved-from picture need not keep them.
  eye.header = TopFirstTgaHeader(picture.width, picture.height);
  eye.rows = std::make_unique<DecodedEyeRows>(std::move(picture));
}

EyeSize SizeOf(const DescribedPicture &picture) {
  // An unknown picture gives 0 x 0, which EyeSize::Known reports as false.
  if (!picture.Known())
    return {};
  return {picture.Width(), picture.Height()};
}

std::string PictureShortage(const DescribedPicture &picture) {
  return "not enough memory for a " + std::to_string(picture.Width()) + " x " +
         std::to_string(picture.Height()) + " picture now";
}

// A picture the decoder gives in the file's row order: upright, or mirrored
// left to right.
bool InFileOrder(const DescribedPicture &picture) {
  // Orientation 2 counts as turned but leaves every row at its own height, so each row can be
  // mirrored by itself. The other turned pictures would need their rows in another order.
  return picture.Known() && (!picture.Turned() || picture.orientation == 2);
}

bool IsJpeg(PictureFormat format) {
  return format == PictureFormat::kJpeg || format == PictureFormat::kMpo ||
         format == PictureFormat::kJps;
}

// The height plays no part, because a streamed eye holds a ring of rows and not the picture.
std::uint64_t StreamBytes(const DescribedPicture &picture) {
  return StreamedJpegEye::Bytes(picture.Width(), picture.workBytes);
}

// The file is shared so that the two eyes of an MPO can hold the same bytes; offset and size pick
// out this eye's part of them.
std::unique_ptr<StreamedJpegEye>
StreamedEye(std::shared_ptr<const PictureFile> file, std::size_t offset,
            std::size_t size, const DescribedPicture &picture) {
  return std::make_unique<StreamedJpegEye>(std::move(file), offset, size,
                                           picture.Width(), picture.Height(),
                                           picture.orientation);
}

// While a file is being read its picture's sides are not yet known, so a size refusal at this
// point concerns the file's bytes and is told as a lack of memory.
DecodeStatus ReadRefused(Outcome outcome) {
  return outcome == Outcome::kSizeNotSupported ? MemoryRefused()
                                               : Refused(outcome);
}

// A name ending in .tga, in any case: a file so named that is of no known
// format is what the window would be given, and gets its verdict.
bool NamedTga(const std::string &path) {
  // The length test keeps the pointer to the last four characters inside the string; a name that
  // is just ".tga" passes.
  return path.size() >= 4 &&
         strcasecmp(path.c_str() + path.size() - 4, ".tga") == 0;
}

// Text from a file, as a message shows it: in quotes, quoted for the shell
// when it holds control characters.
std::string Shown(const std::string &text) {
  const std::string quoted = QuotedName(text);
  // A text that QuotedName changed already has its quoting, and a second pair of quotes would
  // spoil it.
  return quoted == text ? "'" + quoted + "'" : quoted;
}

// The eye's name must be set before the call, because the warning begins with it.
void TakeMetadata(PictureMetadata metadata, OpenedEye &eye) {
  eye.metadata = std::move(metadata);
  if (!eye.metadata.profileProblem.empty())
    eye.warnings.push_back(eye.name +
                           ": colour profile left out, the picture taken as "
                           "sRGB: " +
                           eye.metadata.profileProblem);
}

// Where an eye's pixels are: its decoded picture, or the eye that decodes
// its rows as they are asked for; neither for an eye read by rows, which has
// no profile.
struct EyePixels {
  // These pointers own nothing and at most one of them is set; what they point to must stay in
  // place until the colours are matched.
  DecodedPicture *picture = nullptr;
  StreamedJpegEye *streamed = nullptr;
};

// Pixels in memory are converted at once on the given threads, while a streamed eye only keeps the
// conversion for the rows it decodes later. That is why the conversion is held by a shared
// pointer.
void ConvertToSrgb(const EyePixels &pixels, OpenedEye &eye, int threads) {
  if (!pixels.picture && !pixels.streamed)
    return;
  // The description is taken now because the profile is replaced further down, and the last
  // warning still has to name the old one.
  const std::string description = ProfileDescription(eye.metadata.profile);
  const std::string from = description.empty()
                               ? "its colour profile"
                               : "its profile " + Shown(description);
  auto conversion =
      std::make_shared<const SrgbConversion>(eye.metadata.profile);
  // When the conversion cannot be set up, pixels and profile both stay as they were, so they still
  // belong together.
  if (!*conversion) {
    eye.warnings.push_back(eye.name + ": cannot be converted to sRGB from " +
                           from + " now; its colours are taken as they are");
    return;
  }
  if (pixels.picture)
    conversion->Convert(*pixels.picture, threads);
  else
    pixels.streamed->ConvertWith(std::move(conversion));
  // The profile changes along with the pixels: EmbeddedFor writes this one into the output, and
  // the old one would describe colours that are gone.
  eye.metadata.profile = SrgbProfile();
  eye.convertedToSrgb = true;
  eye.warnings.push_back(eye.name + ": converted to sRGB from " + from);
}

// Converts the pixels of the eyes as their profiles and `colours` say.
void MatchColours(const EyePixels &leftPixels, OpenedEye &left,
                  const EyePixels &rightPixels, OpenedEye &right,
                  const ColourMatching &colours) {
  // The plan is made from both profiles before either eye is converted, since a conversion
  // overwrites the eye's profile.
  const ColourPlan plan = PlanColours(left.metadata.profile,
                                      right.metadata.profile, colours.srgbOnly);
  if (plan.convertLeft)
    ConvertToSrgb(leftPixels, left, colours.threads);
  if (plan.convertRight)
    ConvertToSrgb(rightPixels, right, colours.threads);
}

} // namespace

// A file open to be read by rows (TGA), or to be read whole and decoded.
struct EyeFiles::File {
  std::string path;
  // Set for a TGA file only, and handed over to the eye by OpenPair.
  std::unique_ptr<TgaEyeRows> rows;
  // Stays open from Find until the end of Open, so that the file can be read again after
  // DropWhole.
  std::unique_ptr<SeekableFileSource> source;
  // Empty before Read, after DropWhole, and once a streamed eye has taken the bytes.
  PictureFile whole;
  // For a TGA file made by Find, for the others by Read. DropWhole leaves it alone.
  PictureDescription description;
  bool byRows = false;

  // Tells the format from the first bytes: a TGA file is opened by rows at
  // once, any other is left to be read whole. A stereo file is never TGA or
  // PNG.
  DecodeStatus Find(bool stereo) {
    const int descriptor = OpenRegularFile(path.c_str());
    if (descriptor < 0)
      return Refused(Outcome::kCannotOpen);
    // Until the source exists nothing else would close the descriptor, so a failed allocation
    // closes it before the exception goes on.
    try {
      source = std::make_unique<SeekableFileSource>(descriptor);
    } catch (const std::bad_alloc &) {
      close(descriptor);
      throw;
    }
    std::uint8_t head[kTgaHeaderSize];
    // The number of bytes read goes along with the buffer, because a file shorter than a TGA
    // header leaves the rest of it unset.
    PictureFormat format =
        SniffPictureFormat(head, source->ReadAt(head, sizeof head, 0));
    // The name counts only when the bytes tell nothing: a JPEG called x.tga is still treated as a
    // JPEG.
    if (format == PictureFormat::kUnknown && NamedTga(path))
      format = PictureFormat::kTga;
    if (format == PictureFormat::kUnknown)
      return Refused(Outcome::kUnknownFormat);
    if (stereo &&
        (format == PictureFormat::kTga || format == PictureFormat::kPng))
      return Refused(Outcome::kOnePicture);
    if (format != PictureFormat::kTga)
      return {};
    source.reset();
    // Set before the open that may fail, so that Read leaves a refused TGA file alone too.
    byRows = true;
    rows = std::make_unique<TgaEyeRows>();
    if (const Outcome refused = rows->Open(path.c_str());
        refused != Outcome::kOk)
      return Refused(refused);
    // A description with one picture lets Size and First treat a TGA file like any other.
    DescribedPicture picture;
    picture.storedWidth = rows->Width();
    picture.storedHeight = rows->Height();
    description = {PictureFormat::kTga, {picture}};
    return {};
  }

  bool ReadsWhole() const { return !byRows; }
  // Before Read this is the size of the file on disk, so that memory can be reserved ahead;
  // afterwards it is the size held in memory. A file read by rows counts 0.
  std::uint64_t Bytes() const {
    if (whole.Data())
      return whole.Size();
    return ReadsWhole() && source ? source->Size() : 0;
  }
  // A file to be read whole must have passed Find, and Open must not have closed its source, which
  // is used here unchecked. Calling it again reads and describes the file anew.
  DecodeStatus Read() {
    if (!ReadsWhole())
      return {};
    if (const Outcome refused = whole.Read(*source); refused != Outcome::kOk)
      return ReadRefused(refused);
    description = DescribePicture(whole.Data(), whole.Size());
    return {};
  }
  // Null as long as nothing is described, or when the description found no picture; callers test
  // for it.
  const DescribedPicture *First() const {
    return description.pictures.empty() ? nullptr : &description.pictures[0];
  }
  // After Read: the metadata of `picture`, one of its pictures.
  PictureMetadata Metadata(const DescribedPicture &picture) const {
    return ReadPictureMetadata(whole.Data(), whole.Size(), description.format,
                               picture);
  }
  // What reading the metadata of its pictures takes.
  std::uint64_t MetadataNeeds() const {
    std::uint64_t bytes = 0;
    if (ReadsWhole())
      for (const DescribedPicture &picture : description.pictures)
        bytes += MetadataBytes(description.format, picture);
    return bytes;
  }
};

std::string ExifWarning(const OpenedEye &eye) {
  if (eye.metadata.exifProblem.empty())
    return {};
  return eye.name + ": EXIF block left out: " + eye.metadata.exifProblem;
}

EmbeddedMetadata EmbeddedFor(const OpenedEye &eye, bool srgb, int width,
                             int height) {
  EmbeddedMetadata embedded;
  const std::vector<std::uint8_t> &exif = eye.metadata.exif;
  std::string problem;
  if (!exif.empty())
    embedded.exif =
        RewriteExif(exif.data(), exif.size(), width, height, problem);
  embedded.profile = srgb ? SrgbProfile() : eye.metadata.profile;
  // Taken from the profile chosen just above, so the name matches what is embedded even when sRGB
  // replaces the eye's own.
  embedded.profileName = ProfileDescription(embedded.profile);
  return embedded;
}

// The eye's picture when it is decoded as its rows are asked for: a JPEG
// eye's, or both of an MPO's, in the file's row order.
const DescribedPicture *EyeFiles::StreamedPicture(int eye) const {
  if (!streamJpeg || files.empty())
    return nullptr;
  // A stereo file is the only entry and serves both eyes.
  const File &file = files[stereo ? 0 : eye];
  const std::vector<DescribedPicture> &pictures = file.description.pictures;
  if (stereo) {
    // Both pictures are tested whichever eye is asked about, so an MPO streams both eyes or
    // neither; KeptBytes and OpenStereo ask about eye 0 alone and rely on this. A JPS has both
    // eyes in one picture and is decoded whole.
    if (file.description.format != PictureFormat::kMpo || pictures.size() < 2 ||
        !InFileOrder(pictures[0]) || !InFileOrder(pictures[1]))
      return nullptr;
    return &pictures[eye];
  }
  if (!file.ReadsWhole() || !IsJpeg(file.description.format) ||
      pictures.empty() || !InFileOrder(pictures[0]))
    return nullptr;
  // In a pair, an MPO or JPS file stands for one eye, and its first picture is the one used.
  return &pictures[0];
}

// Defined here because the vector of files needs the complete File type to destroy its elements.
EyeFiles::EyeFiles() = default;
EyeFiles::~EyeFiles() = default;

TgaHeader TopFirstTgaHeader(int width, int height) {
  TgaHeader header;
  // Type 2 is uncompressed true colour, and bit 5 of the descriptor (0x20) puts the first row at
  // the top.
  header.imageType = 2;
  header.pixelDepth = 24;
  header.imageDescriptor = 0x20;
  // The fields are signed 16-bit numbers, so a side may be at most 32767; 40000 would turn into
  // -25536.
  header.width = static_cast<std::int16_t>(width);
  header.height = static_cast<std::int16_t>(height);
  return header;
}

EyesStatus EyeFiles::FindPair(const std::string &left,
                              const std::string &right) {
  stereo = false;
  // Clearing first makes both entries new, so nothing of an earlier pair is left in them.
  files.clear();
  files.resize(2);
  files[0].path = left;
  files[1].path = right;
  const DecodeStatus leftStatus = files[0].Find(false);
  // The right file is looked at even when the left one failed, so both statuses tell what was
  // found.
  return {leftStatus, files[1].Find(false)};
}

DecodeStatus EyeFiles::FindStereo(const std::string &path, JpsOrder jpsOrder) {
  stereo = true;
  order = jpsOrder;
  files.clear();
  files.resize(1);
  files[0].path = path;
  return files[0].Find(true);
}

EyesStatus EyeFiles::ReadWhole() {
  EyesStatus status;
  // A stereo file has one entry, so its result goes to the left side and the right keeps its
  // default status.
  DecodeStatus *sides[2] = {&status.left, &status.right};
  for (std::size_t i = 0; i < files.size(); ++i)
    *sides[i] = files[i].Read();
  return status;
}

// Descriptions and open sources stay, so sizes and memory needs can still be asked for and
// ReadWhole can be called again.
void EyeFiles::DropWhole() {
  for (File &file : files)
    if (file.ReadsWhole())
      file.whole = PictureFile();
}

EyeSize EyeFiles::Size(int eye) const {
  if (!stereo) {
    const DescribedPicture *picture = files[eye].First();
    return picture ? SizeOf(*picture) : EyeSize();
  }
  // The name is passed on because a JPS may be known by its ending alone. Anything but two eyes
  // gives an unknown size.
  const std::vector<DescribedPicture> eyes =
      StereoEyes(files[0].description, NamedJps(files[0].path));
  return eyes.size() == 2 ? SizeOf(eyes[eye]) : EyeSize();
}

bool EyeFiles::Decoded(int eye) const {
  // True for a streamed eye too, as its rows also come from a decoder.
  return stereo || files[eye].ReadsWhole();
}

bool EyeFiles::Streamed(int eye) const { return StreamedPicture(eye); }

std::uint64_t EyeFiles::WholeBytes(int eye) const {
  const DescribedPicture *picture = StreamedPicture(eye);
  return picture ? DecodeBytes(*picture) : 0;
}

// Each amount goes in with the file's name and the words to show if it does not fit. One file of
// 10 MB with 1 MB of metadata adds 10 + 2 MB and its pixels to the decoding stage, and 2 MB to
// each of the making and encoding stages.
void EyeFiles::AddDecoding(PairMemory &memory) const {
  for (const File &file : files)
    memory.Add(PairMemory::kDecoding, file.Bytes(), QuotedName(file.path),
               "not enough memory to read it now");
  // The metadata is kept until the picture is written, and copied there.
  for (const File &file : files)
    for (const PairMemory::Stage stage :
         {PairMemory::kDecoding, PairMemory::kMaking, PairMemory::kEncoding})
      memory.Add(stage, 2 * file.MetadataNeeds(), QuotedName(file.path),
                 "not enough memory to read its metadata now");
  const auto add = [&](const File &file, std::uint64_t bytes,
                       const DescribedPicture &picture) {
    memory.Add(PairMemory::kDecoding, bytes, QuotedName(file.path),
               PictureShortage(picture));
  };
  if (!stereo) {
    for (int eye = 0; eye < 2; ++eye) {
      const File &file = files[eye];
      // An eye read by rows takes no decoding memory, and a file without a described picture has
      // no size to reckon with.
      if (!file.ReadsWhole() || !file.First())
        continue;
      add(file,
          Streamed(eye) ? StreamBytes(*file.First())
                        : DecodeBytes(*file.First()),
          *file.First());
    }
    return;
  }
  const File &file = files[0];
  // This has to come before the pictures are indexed by eye below.
  if (StereoEyes(file.description, NamedJps(file.path)).empty())
    return;
  if (file.description.format == PictureFormat::kMpo) {
    for (int eye = 0; eye < 2; ++eye) {
      const DescribedPicture &picture = file.description.pictures[eye];
      add(file, Streamed(eye) ? StreamBytes(picture) : DecodeBytes(picture),
          picture);
    }
    return;
  }
  // Both eyes of a JPS come out of one decoding, so it is counted once.
  add(file, JpsDecodeBytes(*file.First()), *file.First());
}

// A streamed eye keeps its file, which the two eyes of an MPO share, and
// its ring of rows.
std::uint64_t EyeFiles::KeptBytes() const {
  std::uint64_t bytes = 0;
  if (!stereo) {
    for (int eye = 0; eye < 2; ++eye) {
      const File &file = files[eye];
      if (!file.ReadsWhole() || !file.First())
        continue;
      // An eye decoded whole keeps only its pixels, because Open drops the file's bytes.
      bytes += Streamed(eye) ? file.Bytes() + StreamBytes(*file.First())
                             : file.First()->PixelBytes();
    }
    return bytes;
  }
  const File &file = files[0];
  if (StereoEyes(file.description, NamedJps(file.path)).empty())
    return 0;
  if (file.description.format != PictureFormat::kMpo)
    return JpsKeptBytes(*file.First());
  // The shared file is counted once: 6 MB with two streams of 1 MB each keeps 8 MB, not 14.
  if (Streamed(0))
    return file.Bytes() + StreamBytes(file.description.pictures[0]) +
           StreamBytes(file.description.pictures[1]);
  for (const DescribedPicture &picture : file.description.pictures)
    bytes += picture.PixelBytes();
  return bytes;
}

std::string EyeFiles::Names() const {
  std::string names;
  for (const File &file : files)
    names += (names.empty() ? "" : ", ") + QuotedName(file.path);
  return names;
}

EyesStatus EyeFiles::Open(OpenedEye &left, OpenedEye &right,
                          const ColourMatching &colours) {
  EyesStatus status;
  left.path = files[0].path;
  right.path = files[stereo ? 0 : 1].path;
  if (stereo)
    status.left = OpenStereo(left, right, colours);
  else
    status = OpenPair(left, right, colours);
  // Done whether or not the eyes opened. The sources are closed next, so the files must be found
  // again before another ReadWhole.
  DropWhole();
  for (File &file : files)
    file.source.reset();
  return status;
}

EyesStatus EyeFiles::OpenPair(OpenedEye &left, OpenedEye &right,
                              const ColourMatching &colours) {
  OpenedEye *eyes[2] = {&left, &right};
  DecodeStatus status[2];
  DecodedPicture pictures[2];
  PictureMetadata metadata[2];
  // Only decoding whole counts here; a streamed eye or one read by rows gives 0. If the sides need
  // 300 and 200 MB and 400 MB are available, they are decoded in turn.
  const auto needs = [&](int side) -> std::uint64_t {
    const File &file = files[side];
    return file.ReadsWhole() && file.First() && !Streamed(side)
               ? DecodeBytes(*file.First())
               : 0;
  };
  // One after the other when both at once might not fit: then the second
  // one's check sees what the first one took.
  const bool atOnce = files[0].ReadsWhole() && files[1].ReadsWhole() &&
                      needs(0) + needs(1) <= AvailablePixelMemory();
  // Each call touches only its own side's file and array entries, which lets two of them run on
  // two threads.
  const auto decode = [&](int side) {
    File &file = files[side];
    if (!file.ReadsWhole())
      return;
    if (!Streamed(side))
      status[side] =
          DecodePictureFile(file.whole, file.description, pictures[side]);
    // The metadata is read here, while the file's bytes are still in place; further down they are
    // moved out or dropped.
    if (status[side].Ok() && file.First())
      metadata[side] = file.Metadata(*file.First());
  };
  RunBoth(
      atOnce, [&] { decode(0); }, [&] { decode(1); });
  // This comes before the check for failure, so both eyes have a name even when one could not be
  // decoded.
  for (int side = 0; side < 2; ++side) {
    eyes[side]->name = QuotedName(files[side].path);
    TakeMetadata(std::move(metadata[side]), *eyes[side]);
  }
  // One failed side leaves both eyes without rows, so callers must check both statuses first.
  if (!status[0].Ok() || !status[1].Ok())
    return {status[0], status[1]};
  std::unique_ptr<StreamedJpegEye> streamed[2];
  EyePixels pixels[2];
  for (int side = 0; side < 2; ++side) {
    File &file = files[side];
    if (const DescribedPicture *picture = StreamedPicture(side)) {
      eyes[side]->header =
          TopFirstTgaHeader(picture->Width(), picture->Height());
      // The picture points into the description, not into these bytes, so it stays valid after the
      // move.
      auto bytes = std::make_shared<PictureFile>(std::move(file.whole));
      // Taken before the call because arguments may be evaluated in any order, and the pointer
      // could already have been moved from.
      const std::size_t size = bytes->Size();
      streamed[side] = StreamedEye(std::move(bytes), 0, size, *picture);
      pixels[side].streamed = streamed[side].get();
    } else if (file.ReadsWhole()) {
      pixels[side].picture = &pictures[side];
    }
  }
  // Colours are matched while the pictures and streams are still in the local arrays that `pixels`
  // points to; handing them over first would leave a decoded picture's pointer at an emptied
  // object.
  MatchColours(pixels[0], left, pixels[1], right, colours);
  for (int side = 0; side < 2; ++side) {
    File &file = files[side];
    OpenedEye &eye = *eyes[side];
    if (streamed[side]) {
      eye.rows = std::move(streamed[side]);
      continue;
    }
    if (file.ReadsWhole()) {
      TakeDecoded(std::move(pictures[side]), eye);
      continue;
    }
    // Header and cut-short mark are copied while the file still has its reader, which the move
    // below takes away.
    eye.header = file.rows->Header();
    eye.cutShort = file.rows->CutShort();
    eye.rows = std::move(file.rows);
  }
  return {status[0], status[1]};
}

DecodeStatus EyeFiles::OpenStereo(OpenedEye &left, OpenedEye &right,
                                  const ColourMatching &colours) {
  File &file = files[0];
  // An MPO's eyes are its first two pictures, each with its own metadata;
  // a JPS's eyes share the file's, which is told of once.
  const std::vector<DescribedPicture> &pictures = file.description.pictures;
  const bool mpo = file.description.format == PictureFormat::kMpo;
  // Called only once the file is known to hold its eyes, because it indexes the pictures without a
  // check.
  const auto takeMetadata = [&] {
    left.name = QuotedName(file.path) + " (left eye)";
    right.name = QuotedName(file.path) + " (right eye)";
    TakeMetadata(file.Metadata(pictures[0]), left);
    // For a JPS the same picture is read a second time, so that each eye has metadata of its own
    // to convert and keep.
    PictureMetadata rightMetadata =
        file.Metadata(pictures[mpo && pictures.size() > 1 ? 1 : 0]);
    if (!mpo) {
      rightMetadata.exifProblem.clear();
      rightMetadata.profileProblem.clear();
    }
    TakeMetadata(std::move(rightMetadata), right);
  };
  if (Streamed(0)) {
    // Must come before the bytes are moved out below, since the metadata is read from them.
    takeMetadata();
    // The MP index the description was made from gives each picture's bytes.
    auto bytes = std::make_shared<PictureFile>(std::move(file.whole));
    OpenedEye *eyes[2] = {&left, &right};
    std::unique_ptr<StreamedJpegEye> streamed[2];
    for (int eye = 0; eye < 2; ++eye) {
      const DescribedPicture &picture = pictures[eye];
      eyes[eye]->header = TopFirstTgaHeader(picture.Width(), picture.Height());
      // Both eyes get a copy of the same pointer, so the file's bytes last until the later of the
      // two is destroyed.
      streamed[eye] = StreamedEye(bytes, picture.offset, picture.size, picture);
    }
    MatchColours({nullptr, streamed[0].get()}, left,
                 {nullptr, streamed[1].get()}, right, colours);
    left.rows = std::move(streamed[0]);
    right.rows = std::move(streamed[1]);
    return {};
  }
  DecodedPicture leftPicture;
  DecodedPicture rightPicture;
  const DecodeStatus status =
      DecodeStereoFile(file.path, file.whole, file.description, order,
                       leftPicture, rightPicture);
  // On failure the eyes have their paths but neither names nor rows.
  if (!status.Ok())
    return status;
  takeMetadata();
  MatchColours({&leftPicture, nullptr}, left, {&rightPicture, nullptr}, right,
               colours);
  // The pictures move only now, as the colour matching worked on them through pointers to these
  // locals.
  TakeDecoded(std::move(leftPicture), left);
  TakeDecoded(std::move(rightPicture), right);
  return {};
}
