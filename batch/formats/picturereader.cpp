/*
 * Turns picture files into pixels by loading the bytes, describing their headers and handing them
 * to the decoder for the format found. The functions that take a path load the file and pass it to
 * the in-memory ones; those given no description make one first, so every route ends in a switch
 * on the described format. That format comes from the content, and the name matters only when a
 * plain JPEG is asked for two eyes. Failures come back as a status, and loading must succeed
 * before any decoding starts.
 */
#include "batch/formats/picturereader.h"

#include "batch/formats/bothatonce.h"
#include "batch/formats/decodememory.h"
#include "batch/formats/jpegdecoder.h"
#include "batch/formats/picturedescription.h"
#include "batch/formats/picturefile.h"
#include "batch/formats/pngdecoder.h"
#include "image/tgacodec.h"
#include "image/tgapixeldecoder.h"
#include "platform/pixelmemory.h"

#include <algorithm>
#include <strings.h>
#include <vector>

namespace {

DecodeStatus DecodeTga(const std::uint8_t *data, std::size_t size,
                       DecodedPicture &picture) {
  // A file shorter than the header gives only the bytes it has, so the subtraction for the pixel
  // data below cannot wrap: 10 bytes leave a remainder of 0.
  const std::size_t headerBytes = std::min<std::size_t>(size, kTgaHeaderSize);
  const TgaHeader header = ParseTgaHeader(data, headerBytes);
  // Must come before the width is converted to unsigned sizes, where a negative one would become
  // huge.
  if (const Outcome refused = CheckTgaHeader(header); refused != Outcome::kOk)
    return Refused(refused);
  // Filled locally and moved out at the end, so a refusal leaves the caller's picture as it was.
  DecodedPicture decoded;
  const std::uint64_t rowBytes = 4 * std::uint64_t(header.width);
  if (DecodeStatus refused =
          AllocatePicture(header.width, header.height, decoded, rowBytes);
      !refused.Ok())
    return refused;
  TgaPixelDecoder decoder(data + headerBytes, size - headerBytes, header);
  std::vector<vPixel> row(static_cast<std::size_t>(header.width));
  // DecodeRow takes no row number, so rows must be asked for in the file's order; TgaCanvasRow
  // then says where each belongs in the picture.
  for (int stored = 0; stored < header.height; ++stored) {
    decoder.DecodeRow(row.data());
    std::uint8_t *out = decoded.Row(TgaCanvasRow(header, stored));
    // Three bytes a pixel are written, blue first, so a row 2 pixels wide fills 6 bytes.
    for (const vPixel pixel : row) {
      *out++ = static_cast<std::uint8_t>(vPixelBlue(pixel));
      *out++ = static_cast<std::uint8_t>(vPixelGreen(pixel));
      *out++ = static_cast<std::uint8_t>(vPixelRed(pixel));
    }
  }
  picture = std::move(decoded);
  return {};
}

} // namespace

bool NamedJps(const std::string &path) {
  // The length test keeps the pointer from starting before the name; for "a.jps" the comparison
  // begins at index 1.
  return path.size() >= 4 &&
         strcasecmp(path.c_str() + path.size() - 4, ".jps") == 0;
}

DecodeStatus DecodePictureFile(const PictureFile &file,
                               DecodedPicture &picture) {
  return DecodePictureFile(file, DescribePicture(file.Data(), file.Size()),
                           picture);
}

DecodeStatus DecodePictureFile(const PictureFile &file,
                               const PictureDescription &description,
                               DecodedPicture &picture) {
  // The description must be of this same file, since its format alone picks the decoder.
  switch (description.format) {
  case PictureFormat::kTga:
    return DecodeTga(file.Data(), file.Size(), picture);
  case PictureFormat::kPng:
    return DecodePng(file.Data(), file.Size(), picture);
  case PictureFormat::kJpeg:
  case PictureFormat::kMpo:
  case PictureFormat::kJps:
    // The first picture of an MPO file is the one its data starts with; the
    // decoder stops at its end.
    return JpegDecoder().Decode(file.Data(), file.Size(), picture);
  case PictureFormat::kUnknown:
    break;
  }
  return Refused(Outcome::kUnknownFormat);
}

DecodeStatus ReadPictureFile(const std::string &path, DecodedPicture &picture) {
  PictureFile file;
  if (const Outcome refused = file.Load(path.c_str()); refused != Outcome::kOk)
    return Refused(refused);
  return DecodePictureFile(file, picture);
}

DecodeStatus DecodeStereoFile(const std::string &path, const PictureFile &file,
                              JpsOrder order, DecodedPicture &left,
                              DecodedPicture &right) {
  return DecodeStereoFile(path, file, DescribePicture(file.Data(), file.Size()),
                          order, left, right);
}

DecodeStatus DecodeStereoFile(const std::string &path, const PictureFile &file,
                              const PictureDescription &description,
                              JpsOrder order, DecodedPicture &left,
                              DecodedPicture &right) {
  // Content outranks the name: an MPO named .jps is still read as an MPO, and a PNG so named is
  // refused as one picture. `order` matters only to the JPS routes.
  switch (description.format) {
  case PictureFormat::kMpo:
    return DecodeMpo(file.Data(), file.Size(), left, right);
  case PictureFormat::kJps:
    return DecodeJps(file.Data(), file.Size(), order, left, right);
  case PictureFormat::kJpeg:
    if (NamedJps(path))
      return DecodeJps(file.Data(), file.Size(), order, left, right);
    return Refused(Outcome::kOnePicture);
  case PictureFormat::kTga:
  case PictureFormat::kPng:
    return Refused(Outcome::kOnePicture);
  case PictureFormat::kUnknown:
    break;
  }
  return Refused(Outcome::kUnknownFormat);
}

DecodeStatus ReadStereoFile(const std::string &path, JpsOrder order,
                            DecodedPicture &left, DecodedPicture &right) {
  PictureFile file;
  if (const Outcome refused = file.Load(path.c_str()); refused != Outcome::kOk)
    return Refused(refused);
  return DecodeStereoFile(path, file, order, left, right);
}

EyeFileStatus ReadEyeFiles(const std::string &leftPath,
                           const std::string &rightPath, DecodedPicture &left,
                           DecodedPicture &right) {
  PictureFile leftFile;
  PictureFile rightFile;
  EyeFileStatus status{Refused(leftFile.Load(leftPath.c_str())),
                       Refused(rightFile.Load(rightPath.c_str()))};
  // A file that failed to load is described from null data and size 0; its status keeps it from
  // being decoded below.
  const PictureDescription leftDescription =
      DescribePicture(leftFile.Data(), leftFile.Size());
  const PictureDescription rightDescription =
      DescribePicture(rightFile.Data(), rightFile.Size());
  // One after the other when both at once might not fit: then the second
  // one's check sees what the first one took.
  const auto needs = [](const PictureDescription &description) {
    // Only the first picture counts, as that is all DecodePictureFile reads, even from an MPO.
    // With no pictures nothing will be decoded, hence 0.
    return description.pictures.empty() ? 0
                                        : DecodeBytes(description.pictures[0]);
  };
  // Measured once both files are loaded. Needs of 300 MB and 400 MB with 600 MB available add up
  // to 700, so the decodes take turns.
  const bool atOnce = status.left.Ok() && status.right.Ok() &&
                      needs(leftDescription) + needs(rightDescription) <=
                          AvailablePixelMemory();
  // Each task touches only its own file, description, picture and half of `status`, so the two
  // need no lock.
  RunBoth(
      atOnce,
      [&] {
        if (status.left.Ok())
          status.left = DecodePictureFile(leftFile, leftDescription, left);
      },
      [&] {
        if (status.right.Ok())
          status.right = DecodePictureFile(rightFile, rightDescription, right);
      });
  return status;
}
