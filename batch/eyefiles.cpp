#include "batch/eyefiles.h"

#include "batch/decodedeyerows.h"
#include "batch/formats/bothatonce.h"
#include "batch/formats/decodememory.h"
#include "batch/formats/picturefile.h"
#include "batch/formats/pictureformat.h"
#include "batch/formats/picturereader.h"
#include "batch/memorybudget.h"
#include "batch/tgaeyerows.h"
#include "platform/pixelmemory.h"
#include "platform/regularfile.h"

#include <unistd.h>

namespace {

// Enough of a file to tell a TGA file from a picture of another format.
constexpr std::size_t kSniffBytes = 4096;

// Whether the file's first bytes make it a TGA file or none the tool knows,
// in `format`; false also when it cannot be read (its load then says why).
bool IsTgaOrUnknown(const std::string &path, PictureFormat &format) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0)
    return false;
  std::uint8_t head[kSniffBytes];
  const ssize_t got = pread(fd, head, sizeof head, 0);
  close(fd);
  format =
      SniffPictureFormat(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  return format == PictureFormat::kTga || format == PictureFormat::kUnknown;
}

DecodeStatus OpenTga(const std::string &path, OpenedEye &eye) {
  auto rows = std::make_unique<TgaEyeRows>();
  if (const Outcome refused = rows->Open(path.c_str()); refused != Outcome::kOk)
    return Refused(refused);
  eye.header = rows->Header();
  eye.cutShort = rows->CutShort();
  eye.rows = std::move(rows);
  return {};
}

void TakeDecoded(DecodedPicture picture, OpenedEye &eye) {
  eye.header = TopFirstTgaHeader(picture.width, picture.height);
  eye.rows = std::make_unique<DecodedEyeRows>(std::move(picture));
}

// A file that is not TGA, read into memory to be decoded.
struct Loaded {
  PictureFile file;
  DecodeStatus status;
  bool decode = false;
};

// Takes from the budget what decoding the files that need it will take.
bool Reserve(MemoryBudget *budget, std::uint64_t *held, std::uint64_t bytes) {
  if (!budget || bytes == 0)
    return true;
  if (!budget->Reserve(bytes))
    return false;
  *held += bytes;
  return true;
}

} // namespace

TgaHeader TopFirstTgaHeader(int width, int height) {
  TgaHeader header;
  header.imageType = 2;
  header.pixelDepth = 24;
  header.imageDescriptor = 0x20;
  header.width = static_cast<std::int16_t>(width);
  header.height = static_cast<std::int16_t>(height);
  return header;
}

EyesStatus OpenEyes(const std::string &leftPath, const std::string &rightPath,
                    OpenedEye &left, OpenedEye &right, MemoryBudget *budget,
                    std::uint64_t *held) {
  Loaded files[2];
  const std::string *paths[2] = {&leftPath, &rightPath};
  OpenedEye *eyes[2] = {&left, &right};
  std::uint64_t needs = 0;
  for (int side = 0; side < 2; ++side) {
    Loaded &loaded = files[side];
    PictureFormat format = PictureFormat::kUnknown;
    if (IsTgaOrUnknown(*paths[side], format)) {
      loaded.status = format == PictureFormat::kUnknown
                          ? Refused(Outcome::kUnknownFormat)
                          : OpenTga(*paths[side], *eyes[side]);
      continue;
    }
    const Outcome read = loaded.file.Load(paths[side]->c_str());
    loaded.status =
        read == Outcome::kSizeNotSupported ? MemoryRefused() : Refused(read);
    if (!loaded.status.Ok())
      continue;
    loaded.decode = true;
    needs += DecodeMemoryNeeds(loaded.file.Data(), loaded.file.Size());
  }
  // The left eye's failure is told first, as the window loads it first.
  if (!files[0].status.Ok() || !files[1].status.Ok())
    return {files[0].status, files[1].status};
  if (!Reserve(budget, held, needs))
    return {MemoryRefused(), {}};

  // One after the other when both at once might not fit: then the second
  // one's check sees what the first one took.
  const bool atOnce =
      files[0].decode && files[1].decode && needs <= AvailablePixelMemory();
  DecodedPicture pictures[2];
  const auto decode = [&](int side) {
    if (files[side].decode)
      files[side].status = DecodePictureFile(files[side].file, pictures[side]);
  };
  RunBoth(
      atOnce, [&] { decode(0); }, [&] { decode(1); });
  for (int side = 0; side < 2; ++side)
    if (files[side].decode && files[side].status.Ok())
      TakeDecoded(std::move(pictures[side]), *eyes[side]);
  return {files[0].status, files[1].status};
}

DecodeStatus OpenStereoEyes(const std::string &path, JpsOrder order,
                            OpenedEye &left, OpenedEye &right,
                            MemoryBudget *budget, std::uint64_t *held) {
  PictureFile file;
  if (const Outcome refused = file.Load(path.c_str()); refused != Outcome::kOk)
    return refused == Outcome::kSizeNotSupported ? MemoryRefused()
                                                 : Refused(refused);
  // Both pictures of the file, each about the size of the first.
  if (!Reserve(budget, held, 2 * DecodeMemoryNeeds(file.Data(), file.Size())))
    return MemoryRefused();
  DecodedPicture leftPicture;
  DecodedPicture rightPicture;
  const DecodeStatus status =
      DecodeStereoFile(path, file, order, leftPicture, rightPicture);
  if (!status.Ok())
    return status;
  TakeDecoded(std::move(leftPicture), left);
  TakeDecoded(std::move(rightPicture), right);
  return {};
}
