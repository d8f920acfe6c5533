#include "batch/formats/mpoindex.h"

namespace {

// CIPA DC-007, 5.2.2: the tags of the MP Index IFD and their types.
constexpr std::uint16_t kTagNumberOfImages = 0xB001;
constexpr std::uint16_t kTagMpEntry = 0xB002;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeUndefined = 7;
constexpr std::size_t kMpEntryBytes = 16;
constexpr std::size_t kIfdEntryBytes = 12;
// CIPA DC-007, 5.2.3.3.1: the MP type in the low 24 bits of an entry's
// attribute; the large thumbnails are class 1.
constexpr std::uint32_t kMpTypeMask = 0x00FFFFFF;
constexpr std::uint32_t kLargeThumbnailVga = 0x010001;
constexpr std::uint32_t kLargeThumbnailFullHd = 0x010002;

// Reads the TIFF-style structure after "MPF\0", whose offsets count from
// its first byte.
class MpHeader {
public:
  MpHeader(const std::uint8_t *data, std::size_t size)
      : data(data), size(size) {}

  bool ReadByteOrder() {
    if (size < 8)
      return false;
    if (data[0] == 'I' && data[1] == 'I')
      bigEndian = false;
    else if (data[0] == 'M' && data[1] == 'M')
      bigEndian = true;
    else
      return false;
    return U16(2) == 0x002A;
  }

  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size && count <= size - offset;
  }
  // Callers check with Has first.
  std::uint16_t U16(std::size_t at) const {
    return bigEndian ? static_cast<std::uint16_t>(data[at] << 8 | data[at + 1])
                     : static_cast<std::uint16_t>(data[at + 1] << 8 | data[at]);
  }
  std::uint32_t U32(std::size_t at) const {
    const std::uint32_t high = U16(bigEndian ? at : at + 2);
    const std::uint32_t low = U16(bigEndian ? at + 2 : at);
    return high << 16 | low;
  }

private:
  const std::uint8_t *data;
  std::size_t size;
  bool bigEndian = false;
};

bool IsJpegStart(const std::uint8_t *file, std::size_t fileSize,
                 const MpoPicture &picture) {
  return picture.size >= 2 && picture.offset <= fileSize &&
         picture.size <= fileSize - picture.offset &&
         file[picture.offset] == 0xFF && file[picture.offset + 1] == 0xD8;
}

} // namespace

DecodeStatus ReadMpoIndex(const std::uint8_t *file, std::size_t fileSize,
                          const JpegSegment &mpf, MpoPicture &left,
                          MpoPicture &right) {
  if (mpf.size < 4 || mpf.data < file || mpf.data + mpf.size > file + fileSize)
    return Corrupt("MPF segment outside the file");
  MpHeader mp(mpf.data + 4, mpf.size - 4);
  if (!mp.ReadByteOrder())
    return Corrupt("MP header has no valid byte order");
  const std::uint32_t ifd = mp.U32(4);
  if (!mp.Has(ifd, 2))
    return Corrupt("MP Index IFD outside its segment");
  const std::uint16_t tagCount = mp.U16(ifd);
  if (!mp.Has(ifd + 2, std::uint64_t{tagCount} * kIfdEntryBytes))
    return Corrupt("MP Index IFD runs past its segment");

  std::uint64_t pictures = 0;
  std::uint64_t entriesAt = 0;
  std::uint64_t entriesBytes = 0;
  for (std::uint16_t i = 0; i < tagCount; ++i) {
    const std::size_t tag = ifd + 2 + i * kIfdEntryBytes;
    const std::uint16_t id = mp.U16(tag);
    const std::uint16_t type = mp.U16(tag + 2);
    const std::uint32_t count = mp.U32(tag + 4);
    if (id == kTagNumberOfImages) {
      if (type != kTypeLong || count != 1)
        return Corrupt("MP index has a malformed number of images");
      pictures = mp.U32(tag + 8);
    } else if (id == kTagMpEntry) {
      if (type != kTypeUndefined)
        return Corrupt("MP index has a malformed MP entry list");
      entriesBytes = count;
      entriesAt = mp.U32(tag + 8);
    }
  }
  if (pictures < 2)
    return Refused(Outcome::kOnePicture);
  if (entriesBytes != pictures * kMpEntryBytes)
    return Corrupt("MP entry list does not match the number of images");
  if (!mp.Has(entriesAt, entriesBytes))
    return Corrupt("MP entry list outside its segment");

  // Entry: attribute (4), size (4), offset (4), two dependent entries (2 + 2).
  // The first picture's offset is 0 and means the start of the file; the
  // others count from the MP header.
  const std::size_t headerInFile =
      static_cast<std::size_t>(mpf.data + 4 - file);
  if (mp.U32(entriesAt + 8) != 0)
    return Corrupt("MP index does not start with the first picture");
  const MpoPicture first{0, mp.U32(entriesAt + 4)};
  if (!IsJpegStart(file, fileSize, first))
    return Corrupt("MP index places the first picture outside the file");
  // A large thumbnail is a smaller copy of the first picture, not the other
  // eye; the right eye is the first picture after it that is not one.
  for (std::uint64_t i = 1; i < pictures; ++i) {
    const std::size_t entry = entriesAt + i * kMpEntryBytes;
    const std::uint32_t type = mp.U32(entry) & kMpTypeMask;
    if (type == kLargeThumbnailVga || type == kLargeThumbnailFullHd)
      continue;
    const MpoPicture second{headerInFile + mp.U32(entry + 8),
                            mp.U32(entry + 4)};
    if (!IsJpegStart(file, fileSize, second))
      return Corrupt(
          "MP index places the right eye's picture outside the file");
    left = first;
    right = second;
    return {};
  }
  return Refused(Outcome::kOnePicture);
}
