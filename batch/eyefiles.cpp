#include "batch/eyefiles.h"

#include "batch/decodedeyerows.h"
#include "batch/formats/bothatonce.h"
#include "batch/formats/decodememory.h"
#include "batch/formats/picturedescription.h"
#include "batch/formats/picturefile.h"
#include "batch/formats/picturereader.h"
#include "batch/pairmemory.h"
#include "batch/streamedjpegeye.h"
#include "batch/tgaeyerows.h"
#include "image/tgacodec.h"
#include "platform/pixelmemory.h"
#include "platform/quotedname.h"
#include "platform/regularfile.h"
#include "platform/seekablefilesource.h"

namespace {

void TakeDecoded(DecodedPicture picture, OpenedEye &eye) {
  eye.header = TopFirstTgaHeader(picture.width, picture.height);
  eye.rows = std::make_unique<DecodedEyeRows>(std::move(picture));
}

EyeSize SizeOf(const DescribedPicture &picture) {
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
  return picture.Known() && (!picture.Turned() || picture.orientation == 2);
}

bool IsJpeg(PictureFormat format) {
  return format == PictureFormat::kJpeg || format == PictureFormat::kMpo ||
         format == PictureFormat::kJps;
}

std::uint64_t StreamBytes(const DescribedPicture &picture) {
  return StreamedJpegEye::Bytes(picture.Width(), picture.workBytes);
}

std::unique_ptr<EyeRows> StreamedEye(std::shared_ptr<const PictureFile> file,
                                     std::size_t offset, std::size_t size,
                                     const DescribedPicture &picture) {
  return std::make_unique<StreamedJpegEye>(std::move(file), offset, size,
                                           picture.Width(), picture.Height(),
                                           picture.orientation);
}

DecodeStatus ReadRefused(Outcome outcome) {
  return outcome == Outcome::kSizeNotSupported ? MemoryRefused()
                                               : Refused(outcome);
}

} // namespace

// A file open to be read by rows (TGA), or to be read whole and decoded.
struct EyeFiles::File {
  std::string path;
  std::unique_ptr<TgaEyeRows> rows;
  std::unique_ptr<SeekableFileSource> source;
  PictureFile whole;
  PictureDescription description;
  bool byRows = false;

  // Tells the format from the first bytes: a TGA file is opened by rows at
  // once, any other is left to be read whole. A stereo file is never TGA or
  // PNG.
  DecodeStatus Find(bool stereo) {
    const int descriptor = OpenRegularFile(path.c_str());
    if (descriptor < 0)
      return Refused(Outcome::kCannotOpen);
    source = std::make_unique<SeekableFileSource>(descriptor);
    std::uint8_t head[kTgaHeaderSize];
    const PictureFormat format =
        SniffPictureFormat(head, source->ReadAt(head, sizeof head, 0));
    if (format == PictureFormat::kUnknown)
      return Refused(Outcome::kUnknownFormat);
    if (stereo &&
        (format == PictureFormat::kTga || format == PictureFormat::kPng))
      return Refused(Outcome::kOnePicture);
    if (format != PictureFormat::kTga)
      return {};
    source.reset();
    byRows = true;
    rows = std::make_unique<TgaEyeRows>();
    if (const Outcome refused = rows->Open(path.c_str());
        refused != Outcome::kOk)
      return Refused(refused);
    DescribedPicture picture;
    picture.storedWidth = rows->Width();
    picture.storedHeight = rows->Height();
    description = {PictureFormat::kTga, {picture}};
    return {};
  }

  bool ReadsWhole() const { return !byRows; }
  std::uint64_t Bytes() const {
    if (whole.Data())
      return whole.Size();
    return ReadsWhole() && source ? source->Size() : 0;
  }
  DecodeStatus Read() {
    if (!ReadsWhole())
      return {};
    if (const Outcome refused = whole.Read(*source); refused != Outcome::kOk)
      return ReadRefused(refused);
    description = DescribePicture(whole.Data(), whole.Size());
    return {};
  }
  const DescribedPicture *First() const {
    return description.pictures.empty() ? nullptr : &description.pictures[0];
  }
};

// The eye's picture when it is decoded as its rows are asked for: a JPEG
// eye's, or both of an MPO's, in the file's row order.
const DescribedPicture *EyeFiles::StreamedPicture(int eye) const {
  if (!streamJpeg || files.empty())
    return nullptr;
  const File &file = files[stereo ? 0 : eye];
  const std::vector<DescribedPicture> &pictures = file.description.pictures;
  if (stereo) {
    if (file.description.format != PictureFormat::kMpo || pictures.size() < 2 ||
        !InFileOrder(pictures[0]) || !InFileOrder(pictures[1]))
      return nullptr;
    return &pictures[eye];
  }
  if (!file.ReadsWhole() || !IsJpeg(file.description.format) ||
      pictures.empty() || !InFileOrder(pictures[0]))
    return nullptr;
  return &pictures[0];
}

EyeFiles::EyeFiles() = default;
EyeFiles::~EyeFiles() = default;

TgaHeader TopFirstTgaHeader(int width, int height) {
  TgaHeader header;
  header.imageType = 2;
  header.pixelDepth = 24;
  header.imageDescriptor = 0x20;
  header.width = static_cast<std::int16_t>(width);
  header.height = static_cast<std::int16_t>(height);
  return header;
}

EyesStatus EyeFiles::FindPair(const std::string &left,
                              const std::string &right) {
  stereo = false;
  files.clear();
  files.resize(2);
  files[0].path = left;
  files[1].path = right;
  const DecodeStatus leftStatus = files[0].Find(false);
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
  DecodeStatus *sides[2] = {&status.left, &status.right};
  for (std::size_t i = 0; i < files.size(); ++i)
    *sides[i] = files[i].Read();
  return status;
}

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
  const std::vector<DescribedPicture> eyes =
      StereoEyes(files[0].description, NamedJps(files[0].path));
  return eyes.size() == 2 ? SizeOf(eyes[eye]) : EyeSize();
}

bool EyeFiles::Decoded(int eye) const {
  return stereo || files[eye].ReadsWhole();
}

bool EyeFiles::Streamed(int eye) const { return StreamedPicture(eye); }

std::uint64_t EyeFiles::WholeBytes(int eye) const {
  const DescribedPicture *picture = StreamedPicture(eye);
  return picture ? DecodeBytes(*picture) : 0;
}

void EyeFiles::AddDecoding(PairMemory &memory) const {
  for (const File &file : files)
    memory.Add(PairMemory::kDecoding, file.Bytes(), QuotedName(file.path),
               "not enough memory to read it now");
  const auto add = [&](const File &file, std::uint64_t bytes,
                       const DescribedPicture &picture) {
    memory.Add(PairMemory::kDecoding, bytes, QuotedName(file.path),
               PictureShortage(picture));
  };
  if (!stereo) {
    for (int eye = 0; eye < 2; ++eye) {
      const File &file = files[eye];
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

EyesStatus EyeFiles::Open(OpenedEye &left, OpenedEye &right) {
  EyesStatus status;
  left.path = files[0].path;
  right.path = files[stereo ? 0 : 1].path;
  if (stereo)
    status.left = OpenStereo(left, right);
  else
    status = OpenPair(left, right);
  DropWhole();
  for (File &file : files)
    file.source.reset();
  return status;
}

EyesStatus EyeFiles::OpenPair(OpenedEye &left, OpenedEye &right) {
  OpenedEye *eyes[2] = {&left, &right};
  DecodeStatus status[2];
  DecodedPicture pictures[2];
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
  const auto decode = [&](int side) {
    File &file = files[side];
    if (file.ReadsWhole() && !Streamed(side))
      status[side] =
          DecodePictureFile(file.whole, file.description, pictures[side]);
  };
  RunBoth(
      atOnce, [&] { decode(0); }, [&] { decode(1); });
  for (int side = 0; side < 2; ++side) {
    File &file = files[side];
    OpenedEye &eye = *eyes[side];
    if (!status[side].Ok())
      continue;
    if (const DescribedPicture *picture = StreamedPicture(side)) {
      eye.header = TopFirstTgaHeader(picture->Width(), picture->Height());
      auto bytes = std::make_shared<PictureFile>(std::move(file.whole));
      const std::size_t size = bytes->Size();
      eye.rows = StreamedEye(std::move(bytes), 0, size, *picture);
      continue;
    }
    if (file.ReadsWhole()) {
      TakeDecoded(std::move(pictures[side]), eye);
      continue;
    }
    eye.header = file.rows->Header();
    eye.cutShort = file.rows->CutShort();
    eye.rows = std::move(file.rows);
  }
  return {status[0], status[1]};
}

DecodeStatus EyeFiles::OpenStereo(OpenedEye &left, OpenedEye &right) {
  File &file = files[0];
  if (Streamed(0)) {
    // The MP index the description was made from gives each picture's bytes.
    auto bytes = std::make_shared<PictureFile>(std::move(file.whole));
    OpenedEye *eyes[2] = {&left, &right};
    for (int eye = 0; eye < 2; ++eye) {
      const DescribedPicture &picture = file.description.pictures[eye];
      eyes[eye]->header = TopFirstTgaHeader(picture.Width(), picture.Height());
      eyes[eye]->rows =
          StreamedEye(bytes, picture.offset, picture.size, picture);
    }
    return {};
  }
  DecodedPicture leftPicture;
  DecodedPicture rightPicture;
  const DecodeStatus status =
      DecodeStereoFile(file.path, file.whole, file.description, order,
                       leftPicture, rightPicture);
  if (!status.Ok())
    return status;
  TakeDecoded(std::move(leftPicture), left);
  TakeDecoded(std::move(rightPicture), right);
  return {};
}
