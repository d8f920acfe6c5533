// The EXIF block of a picture written is the one read, written anew by
// libexif: upright, without its thumbnail, with the sizes of the picture
// written; a damaged block is refused with the reason.

#include "batch/formats/exifrewrite.h"
#include "batch/formats/exifstructure.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// TIFF types.
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// One directory entry before layout. Whether its value sits in the entry or behind the IFDs is
// decided by Bytes from the value's length, so the value must already be in the byte order of the
// block it goes into.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;
  // Counts elements of the type, not bytes: 1 for a SHORT or a LONG, and for text its characters
  // with the closing NUL, so "TestCam 3D" counts 11.
  std::uint32_t count;
  // Its value's bytes in the block's byte order.
  std::string value;
};

// A TIFF structure written entry by entry: IFD0, which leads to the EXIF
// IFD, and an IFD1 that holds a thumbnail when there is one. Values longer
// than 4 bytes follow the IFDs.
class TiffBlock {
public:
  explicit TiffBlock(bool bigEndian) : big(bigEndian) {}

  // The more significant byte comes first only when big-endian: 42 becomes 00 2A, or 2A 00 when
  // little-endian. The braces build the string from a list of characters, so zero bytes are kept.
  std::string Short(std::uint16_t v) const {
    return big ? std::string{char(v >> 8), char(v)}
               : std::string{char(v), char(v >> 8)};
  }
  std::string Long(std::uint32_t v) const {
    return big ? Short(std::uint16_t(v >> 16)) + Short(std::uint16_t(v))
               : Short(std::uint16_t(v)) + Short(std::uint16_t(v >> 16));
  }
  TiffEntry Text(std::uint16_t tag, const std::string &text) const {
    return {tag, kAscii, std::uint32_t(text.size() + 1),
            text + std::string(1, '\0')};
  }
  // The value fills the first two bytes of the four-byte field in either byte order, so a
  // big-endian 6 is 00 06 00 00, where LongEntry would give 00 00 00 06.
  TiffEntry ShortEntry(std::uint16_t tag, std::uint16_t v) const {
    return {tag, kShort, 1, Short(v) + Short(0)};
  }
  TiffEntry LongEntry(std::uint16_t tag, std::uint32_t v) const {
    return {tag, kLong, 1, Long(v)};
  }

  // Lays the block out as header, IFDs, long values, thumbnail. Offsets point forward, so all
  // sizes are worked out first and the bytes are written in a second pass over the same sorted
  // entries.
  std::string Bytes(std::vector<TiffEntry> ifd0, std::vector<TiffEntry> exif,
                    const std::string &thumbnail = {}) const {
    std::vector<std::vector<TiffEntry>> ifds{ifd0, exif};
    // Added even when the EXIF list is empty, so IFD0 always has one entry more than was passed.
    // The 0 holds the place until the IFD's start is known.
    ifds[0].push_back(LongEntry(0x8769, 0));
    if (!thumbnail.empty())
      ifds.push_back({ShortEntry(0x0103, 6), LongEntry(0x0201, 0),
                      LongEntry(0x0202, std::uint32_t(thumbnail.size()))});
    // TIFF wants the entries of an IFD in ascending tag order, and the pointers were appended
    // last. The tests that patch bytes by position also rely on this order.
    for (auto &ifd : ifds)
      std::sort(
          ifd.begin(), ifd.end(),
          [](const TiffEntry &a, const TiffEntry &b) { return a.tag < b.tag; });
    // Each IFD takes 2 bytes of count, 12 per entry and 4 for the link to the next. CameraBlock's
    // three IFDs of three entries give 8, 50, 92 and 134; the last is where the long values begin.
    std::vector<std::uint32_t> starts{8};
    for (const auto &ifd : ifds)
      starts.push_back(starts.back() + 2 + 12 * std::uint32_t(ifd.size()) + 4);
    std::uint32_t extraAt = starts.back();
    std::string extra;
    for (const auto &ifd : ifds)
      for (const TiffEntry &entry : ifd)
        if (entry.value.size() > 4)
          extra += entry.value;
    // The first pass gathered the long values only for their total length. For CameraBlock that is
    // 11 + 20 bytes, so the thumbnail starts at 134 + 31 = 165.
    const std::uint32_t thumbnailAt = extraAt + std::uint32_t(extra.size());
    // Emptied because its growing size gives each long value's offset in the second pass.
    extra.clear();
    std::string out = (big ? "MM" : "II") + Short(42) + Long(8);
    for (std::size_t i = 0; i < ifds.size(); ++i) {
      out += Short(std::uint16_t(ifds[i].size()));
      // Taken by copy, as the two pointer entries get their real offsets here.
      for (TiffEntry entry : ifds[i]) {
        if (entry.tag == 0x8769)
          entry.value = Long(starts[1]);
        if (entry.tag == 0x0201)
          entry.value = Long(thumbnailAt);
        out += Short(entry.tag) + Short(entry.type) + Long(entry.count);
        if (entry.value.size() > 4) {
          // The offset must be taken before the value is appended, or it would point behind the
          // value.
          out += Long(extraAt + std::uint32_t(extra.size()));
          extra += entry.value;
        } else {
          out += entry.value + std::string(4 - entry.value.size(), '\0');
        }
      }
      // Only IFD0 links onward, to the thumbnail's IFD. The EXIF IFD is reached through its
      // pointer entry instead, and 0 ends a chain.
      out += Long(i == 0 && !thumbnail.empty() ? starts[2] : 0);
    }
    return out + extra + thumbnail;
  }

private:
  bool big;
};

const std::uint8_t *Data(const std::string &bytes) {
  return reinterpret_cast<const std::uint8_t *>(bytes.data());
}

// A camera's block: upright as 6 says, a model and a date, stale sizes and a
// thumbnail.
std::string CameraBlock(const TiffBlock &tiff, TiffEntry orientation) {
  return tiff.Bytes({orientation, tiff.Text(0x0110, "TestCam 3D")},
                    {tiff.Text(0x9003, "2024:05:17 10:20:30"),
                     tiff.LongEntry(0xA002, 4000),
                     tiff.LongEntry(0xA003, 3000)},
                    std::string(300, '\x5A'));
}

struct ExifDataDeleter {
  void operator()(ExifData *data) const { exif_data_unref(data); }
};
using Exif = std::unique_ptr<ExifData, ExifDataDeleter>;

Exif Load(const std::vector<std::uint8_t> &block) {
  Exif data(exif_data_new());
  // Must come before loading: with this option, on by default, libexif mends the data as it loads,
  // and the tests would see entries that RewriteExif never wrote.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), block.data(),
                      static_cast<unsigned int>(block.size()));
  return data;
}

// Gives -1 and leaves the format untouched when the tag is absent. libexif keeps values as raw
// bytes, so they are read in the block's own order; anything but a SHORT is read as a LONG.
long Integer(ExifData *data, ExifIfd ifd, ExifTag tag, ExifFormat *format) {
  const ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
  if (!entry)
    return -1;
  *format = entry->format;
  const ExifByteOrder order = exif_data_get_byte_order(data);
  return entry->format == EXIF_FORMAT_SHORT ? exif_get_short(entry->data, order)
                                            : exif_get_long(entry->data, order);
}

std::string Text(ExifData *data, ExifIfd ifd, ExifTag tag) {
  const ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
  return entry ? std::string(reinterpret_cast<const char *>(entry->data))
               : std::string();
}

TEST(ExifStructure, DamageIsFoundWhereverItLies) {
  const TiffBlock tiff(true);
  const std::string sound = CameraBlock(tiff, tiff.ShortEntry(0x0112, 6));
  // The undamaged block must pass first, or the cases below would not show that their one change
  // is what is found.
  ASSERT_EQ(ExifDamage(Data(sound), sound.size()), nullptr);
  // IFD0 starts at 8 with its count; its entries follow, 12 bytes each,
  // sorted: 0x0110 (the model), 0x0112, 0x8769 (the EXIF IFD).
  const auto patched = [&](std::size_t at, const std::string &bytes) {
    std::string damaged = sound;
    // Overwrites without changing the length, so every other offset in the block still holds.
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  // An entry's value field lies 8 bytes in, after tag, type and count, hence the + 8 in the cases.
  const std::size_t model = 10;
  const std::size_t exifPointer = 10 + 2 * 12;
  const struct {
    std::string name;
    std::string block;
    const char *damage;
  } cases[] = {
      {"short", sound.substr(0, 7), "it is too short for a TIFF header"},
      {"no byte order", patched(0, "XX"), "it has no TIFF byte order mark"},
      {"no 42", patched(2, tiff.Short(43)), "it has no TIFF header"},
      {"IFD0 past the end", patched(4, tiff.Long(1 << 20)),
       "an IFD lies past its end"},
      {"too many entries", patched(8, tiff.Short(0x4000)),
       "an IFD's entries run past its end"},
      {"value past the end",
       patched(model + 8, tiff.Long(std::uint32_t(sound.size()) - 4)),
       "a value lies past its end"},
      {"EXIF IFD past the end",
       patched(exifPointer + 8, tiff.Long(std::uint32_t(sound.size()))),
       "an IFD lies past its end"},
      {"EXIF IFD is IFD0", patched(exifPointer + 8, tiff.Long(8)),
       "its IFDs lead back to one another"},
      {"cut", sound.substr(0, 40), "an IFD's entries run past its end"},
  };
  for (const auto &c : cases) {
    const char *damage = ExifDamage(Data(c.block), c.block.size());
    EXPECT_STREQ(damage, c.damage) << c.name;
    std::string problem;
    EXPECT_TRUE(
        RewriteExif(Data(c.block), c.block.size(), 10, 10, problem).empty())
        << c.name;
    EXPECT_EQ(problem, c.damage ? c.damage : "") << c.name;
  }
}

TEST(RewriteExif, UprightWithoutThumbnailAndWithTrueSizes) {
  for (const bool big : {true, false}) {
    const TiffBlock tiff(big);
    for (const TiffEntry &orientation :
         {tiff.ShortEntry(0x0112, 6), tiff.LongEntry(0x0112, 8)}) {
      SCOPED_TRACE(std::string(big ? "big" : "little") + "-endian, type " +
                   std::to_string(orientation.type));
      const std::string block = CameraBlock(tiff, orientation);
      // Starts non-empty to show that a success clears it.
      std::string problem = "not set";
      const std::vector<std::uint8_t> written =
          RewriteExif(Data(block), block.size(), 321, 123, problem);
      ASSERT_FALSE(written.empty()) << problem;
      EXPECT_EQ(problem, "");
      ASSERT_GE(written.size(), 8u);
      // The length is given because the six-byte identifier ends in two NULs. The byte order of
      // the source must survive.
      EXPECT_EQ(std::string(written.begin(), written.begin() + 8),
                std::string("Exif\0\0", 6) + (big ? "MM" : "II"));
      const Exif data = Load(written);
      ExifFormat format{};
      EXPECT_EQ(Integer(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, &format),
                1);
      EXPECT_EQ(format, EXIF_FORMAT_SHORT);
      EXPECT_EQ(Text(data.get(), EXIF_IFD_0, EXIF_TAG_MODEL), "TestCam 3D");
      EXPECT_EQ(Text(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL),
                "2024:05:17 10:20:30");
      EXPECT_EQ(Integer(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION,
                        &format),
                321);
      EXPECT_EQ(Integer(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION,
                        &format),
                123);
      EXPECT_EQ(data->ifd[EXIF_IFD_1]->count, 0u);
      // This field is where libexif holds a thumbnail's bytes.
      EXPECT_EQ(data->data, nullptr);
      EXPECT_LT(written.size(), block.size());
    }
  }
}

// Nothing is added that the camera did not write, but the sizes; sizes in
// IFD0 are made true too.
TEST(RewriteExif, OnlyTheSizesAreAdded) {
  const TiffBlock tiff(false);
  const std::string block =
      tiff.Bytes({tiff.Text(0x0110, "TestCam 3D"), tiff.LongEntry(0x0100, 9),
                  tiff.LongEntry(0x0101, 9)},
                 {});
  std::string problem;
  const Exif data =
      Load(RewriteExif(Data(block), block.size(), 40, 30, problem));
  ASSERT_EQ(problem, "");
  ExifFormat format{};
  EXPECT_EQ(Integer(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, &format), -1);
  EXPECT_EQ(Integer(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, &format), 40);
  EXPECT_EQ(Integer(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, &format),
            30);
  // The model and the two sizes; libexif follows the EXIF pointer rather than counting it as an
  // entry.
  EXPECT_EQ(data->ifd[EXIF_IFD_0]->count, 3u);
  EXPECT_EQ(data->ifd[EXIF_IFD_EXIF]->count, 2u);
}

TEST(RewriteExif, BlocksWithNothingToKeepOrTooMuchAreRefused) {
  const TiffBlock tiff(true);
  const std::string empty = (std::string("MM") + tiff.Short(42) + tiff.Long(8) +
                             tiff.Short(0) + tiff.Long(0));
  std::string problem;
  EXPECT_TRUE(RewriteExif(Data(empty), empty.size(), 4, 4, problem).empty());
  EXPECT_EQ(problem, "libexif finds no entry in it");

  const std::string large =
      tiff.Bytes({tiff.Text(0x010E, std::string(70000, 'x'))}, {});
  EXPECT_TRUE(RewriteExif(Data(large), large.size(), 4, 4, problem).empty());
  EXPECT_EQ(problem, "it is larger than a JPEG segment holds");

  // It fits as it is read, but not with the sizes added.
  const std::string full =
      tiff.Bytes({tiff.Text(0x010E, std::string(65469, 'x'))}, {});
  // The block is 38 + 6 + 65470 = 65514 bytes, and the 6 set aside are for the identifier. Two
  // size entries add 24 bytes more, which no longer fit.
  ASSERT_LE(full.size(), kMostJpegPayloadBytes - 6);
  EXPECT_TRUE(RewriteExif(Data(full), full.size(), 4, 4, problem).empty());
  EXPECT_EQ(problem, "it is larger than a JPEG segment holds");
}

} // namespace
