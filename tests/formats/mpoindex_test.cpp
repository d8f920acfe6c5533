/*
 * Builds small multi-picture files in memory, byte by byte, and checks what ReadMpoIndex makes of
 * their index. MpfLayout holds the index fields and serialises them. MpoFile wraps that payload
 * between a start marker and a stub second picture, then hands the reader the segment directly.
 * Tests change fields of the layout before the MpoFile is built, since its constructor fixes the
 * bytes. The second picture's place depends on the payload's length, so a test that writes its own
 * entries must know that length first.
 */
#include "batch/formats/mpoindex.h"

#include "tests/formats/formatfixtures.h"

#include <vector>

namespace {

// One entry of the picture list. Payload() adds four zero bytes after these three fields, so an
// entry takes 16 bytes in the file.
struct Entry {
  std::uint32_t attribute;
  std::uint32_t size;
  // Counted from the byte-order mark, not from the start of the file; the first picture is the
  // exception and has 0.
  std::uint32_t offset;
};

// An MPF segment's payload and the fields a hostile file may get wrong.
struct MpfLayout {
  // Turns round the byte order of every number Put writes and picks the matching "MM" or "II"
  // mark.
  bool bigEndian = false;
  std::uint32_t ifdOffset = 8;
  // Changes only the number written: Payload() writes three tags whatever this says.
  std::uint16_t tagCount = 3;
  std::uint16_t countType = 4; // LONG
  std::uint32_t pictures = 2;
  std::uint16_t entryType = 7; // UNDEFINED
  // 16 bytes for each of the two pictures. It is independent of `pictures` and `entries`, so a
  // test that changes the number of pictures must set this as well to stay well formed.
  std::uint32_t entryBytes = 32;
  std::uint32_t entryOffset = 50; // just after the IFD
  std::vector<Entry> entries;

  // Appends the low `bytes` bytes of `value`. 0x2A in two bytes becomes 00 2A when big-endian,
  // with shifts 8 then 0, and 2A 00 when little-endian.
  void Put(std::string &out, std::uint64_t value, int bytes) const {
    for (int i = 0; i < bytes; ++i) {
      const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  }

  std::string Payload() const {
    // Offsets inside the index count from this mark. The header takes 8 bytes, the tag count 2,
    // three tags 12 each and the next-IFD field 4, which puts the entry list at 50.
    std::string mp = bigEndian ? "MM" : "II";
    Put(mp, 0x2A, 2);
    Put(mp, ifdOffset, 4);
    Put(mp, tagCount, 2);
    Put(mp, 0xB000, 2);
    Put(mp, 7, 2);
    Put(mp, 4, 4);
    // Four bytes of type 7 fit in the tag's value field, so they stand here in place of an offset,
    // in the same order for both byte orders.
    mp += "0100";
    Put(mp, 0xB001, 2);
    Put(mp, countType, 2);
    Put(mp, 1, 4);
    Put(mp, pictures, 4);
    Put(mp, 0xB002, 2);
    Put(mp, entryType, 2);
    Put(mp, entryBytes, 4);
    Put(mp, entryOffset, 4);
    Put(mp, 0, 4); // no next IFD
    for (const Entry &e : entries) {
      Put(mp, e.attribute, 4);
      Put(mp, e.size, 4);
      Put(mp, e.offset, 4);
      Put(mp, 0, 4);
    }
    // The length is given so that the NUL stays in the signature. These four bytes come before the
    // point that offsets count from.
    return std::string("MPF\0", 4) + mp;
  }
};

// A file of the form SOI, MPF payload, second picture: enough for the index,
// which only looks at where the pictures start.
class MpoFile {
public:
  static constexpr std::size_t kPayloadAt = 2;
  static constexpr std::size_t kMpHeaderAt = kPayloadAt + 4;
  static constexpr std::uint32_t kSecondSize = 40;

  // `entries` are filled in with a well-formed pair when left empty.
  explicit MpoFile(MpfLayout layout) {
    // The default pair is not in the layout yet, so its 32 bytes are added by hand: 54 + 32 = 86,
    // which puts the second picture at 2 + 86 = 88.
    const std::size_t payloadSize =
        layout.Payload().size() + (layout.entries.empty() ? 32 : 0);
    secondAt = kPayloadAt + payloadSize;
    // The first picture runs from 0 up to the second. The second's offset is made relative to the
    // MP header: 88 - 6 = 82.
    if (layout.entries.empty())
      layout.entries = {{0x030000, static_cast<std::uint32_t>(secondAt), 0},
                        {0x020002, kSecondSize,
                         static_cast<std::uint32_t>(secondAt - kMpHeaderAt)}};
    payload = layout.Payload();
    // The payload follows the start marker with no segment marker or length of its own. The second
    // picture is its start marker and 38 filler bytes, 40 in all, and ends the file, which is then
    // 128 bytes long.
    bytes = std::string("\xFF\xD8", 2) + payload + "\xFF\xD8" +
            std::string(kSecondSize - 2, 'j');
  }

  DecodeStatus Read(MpoPicture &left, MpoPicture &right) const {
    // The segment points into `bytes`, so offsets found in it can be related to the file's start.
    const JpegSegment mpf{Bytes(bytes) + kPayloadAt, payload.size()};
    return ReadMpoIndex(Bytes(bytes), bytes.size(), mpf, left, right);
  }

  std::size_t secondAt = 0;
  std::string payload;
  std::string bytes;
};

TEST(MpoIndex, FindsBothPicturesInEitherByteOrder) {
  for (const bool bigEndian : {false, true}) {
    MpfLayout layout;
    layout.bigEndian = bigEndian;
    const MpoFile file(layout);
    MpoPicture left;
    MpoPicture right;
    ASSERT_TRUE(file.Read(left, right).Ok()) << bigEndian;
    EXPECT_EQ(left.offset, 0u);
    EXPECT_EQ(left.size, file.secondAt);
    EXPECT_EQ(right.offset, file.secondAt);
    EXPECT_EQ(right.size, MpoFile::kSecondSize);
  }
}

// An index of three pictures, whose entries the test fills in.
MpfLayout ThreePictures() {
  // The three zeroed entries give the payload its final length at once, 4 + 50 + 48 = 102 bytes,
  // and keep MpoFile from filling in its own pair.
  MpfLayout layout;
  layout.pictures = 3;
  layout.entryBytes = 48;
  layout.entries.resize(3);
  return layout;
}

// The first picture and its large thumbnails, of either size (MP type
// 0x010001 or 0x010002), are one picture, not a stereo pair.
TEST(MpoIndex, RefusesIndicesOfFewerThanTwoPicturesOrAThumbnail) {
  // The entries stay empty, so MpoFile still writes two; the declared count and list length cover
  // just the first.
  MpfLayout one;
  one.pictures = 1;
  one.entryBytes = 16;
  MpfLayout vga;
  // Offset 50 leads to file byte 56, the entry list itself, where no picture starts. The expected
  // answer is still one picture and not a corrupt file, so the type has to decide first.
  vga.entries = {{0x030000, 60, 0}, {0x010001, 40, 50}};
  MpfLayout fullHd;
  fullHd.entries = {{0x030000, 60, 0}, {0x010002, 40, 50}};
  MpfLayout both = ThreePictures();
  both.entries = {{0x030000, 76, 0}, {0x010002, 40, 70}, {0x010001, 40, 70}};
  for (const MpfLayout &layout : {one, vga, fullHd, both}) {
    MpoPicture left;
    MpoPicture right;
    const DecodeStatus status = MpoFile(layout).Read(left, right);
    EXPECT_EQ(status.result, Outcome::kOnePicture) << layout.pictures;
    EXPECT_EQ(status.Message(), "holds one picture, not a stereo pair");
    EXPECT_EQ(right.size, 0u);
  }
}

// Past a large thumbnail, the next picture is the right eye: a disparity
// picture (0x020002) or one of no stated type. The thumbnail's own entry
// is not used, so where it points does not matter.
TEST(MpoIndex, TakesThePictureAfterAThumbnailAsTheRightEye) {
  for (const std::uint32_t type : {0x020002u, 0x000000u}) {
    // The second value points far past the end of the file, and the thumbnail's size of 1234 is
    // larger than the whole 144-byte file.
    for (const std::uint32_t thumbnailAt : {0u, 0xFFFFFFF0u}) {
      MpfLayout layout = ThreePictures();
      // Measured while the entries are still zero; filling them in does not change the length.
      // Here secondAt is 2 + 102 = 104 and the relative offset 98.
      const std::size_t payload = layout.Payload().size();
      const auto secondAt =
          static_cast<std::uint32_t>(MpoFile::kPayloadAt + payload);
      const auto relative =
          secondAt - static_cast<std::uint32_t>(MpoFile::kMpHeaderAt);
      layout.entries = {{0x030000, secondAt, 0},
                        {0x010002, 1234, thumbnailAt},
                        {type, MpoFile::kSecondSize, relative}};
      const MpoFile file(layout);
      ASSERT_EQ(file.secondAt, secondAt);
      MpoPicture left;
      MpoPicture right;
      const DecodeStatus status = file.Read(left, right);
      ASSERT_TRUE(status.Ok()) << status.Message();
      EXPECT_EQ(left.offset, 0u);
      EXPECT_EQ(left.size, secondAt);
      EXPECT_EQ(right.offset, secondAt);
      EXPECT_EQ(right.size, MpoFile::kSecondSize);
    }
  }
}

// Every count, offset and size of the index checked against its segment and
// the file, in both byte orders.
TEST(MpoIndex, RefusesEveryMalformedField) {
  // Braces are needed: with parentheses this line would declare a function.
  const MpoFile good{MpfLayout()};
  const auto second = static_cast<std::uint32_t>(good.secondAt);
  const auto relative =
      second - static_cast<std::uint32_t>(MpoFile::kMpHeaderAt);
  // Two values are chosen to wrap in 32 bits. 0x10000001 x 16 becomes 16, which would seem to fit
  // the 32-byte list, and 0xFFFFFFF8 + 32 becomes 24, which would seem to lie inside the segment.
  const struct {
    const char *what;
    void (*change)(MpfLayout &, std::uint32_t, std::uint32_t);
  } cases[] = {
      {"IFD past the segment",
       [](MpfLayout &s, auto, auto) { s.ifdOffset = 0xFFFFFFF0; }},
      {"IFD at the segment's end",
       [](MpfLayout &s, auto, auto) { s.ifdOffset = 90; }},
      {"too many tags", [](MpfLayout &s, auto, auto) { s.tagCount = 0xFFFF; }},
      {"count not a LONG", [](MpfLayout &s, auto, auto) { s.countType = 3; }},
      {"entry list not UNDEFINED",
       [](MpfLayout &s, auto, auto) { s.entryType = 4; }},
      {"count larger than the list",
       [](MpfLayout &s, auto, auto) { s.pictures = 3; }},
      {"count that overflows 16 x n",
       [](MpfLayout &s, auto, auto) { s.pictures = 0x10000001; }},
      {"list past the segment",
       [](MpfLayout &s, auto, auto) { s.entryOffset = 0xFFFFFFF8; }},
      {"first picture not at 0",
       [](MpfLayout &s, std::uint32_t at, std::uint32_t rel) {
         s.entries = {{0, at, 4}, {0, 40, rel}};
       }},
      {"second picture past the file",
       [](MpfLayout &s, std::uint32_t at, std::uint32_t) {
         s.entries = {{0, at, 0}, {0, 40, 0xFFFFFFF0}};
       }},
      {"second picture longer than the file",
       [](MpfLayout &s, std::uint32_t at, std::uint32_t rel) {
         // One byte too many: 88 + 41 = 129 in a file of 128.
         s.entries = {{0, at, 0}, {0, 41, rel}};
       }},
      {"second picture of size 0",
       [](MpfLayout &s, std::uint32_t at, std::uint32_t rel) {
         s.entries = {{0, at, 0}, {0, 0, rel}};
       }},
      {"second picture not a JPEG",
       [](MpfLayout &s, std::uint32_t at, std::uint32_t rel) {
         // Starts at 89 and ends at 128, so it fits the file exactly; only the missing start
         // marker can refuse it.
         s.entries = {{0, at, 0}, {0, 39, rel + 1}};
       }},
      {"first picture longer than the file",
       [](MpfLayout &s, std::uint32_t, std::uint32_t rel) {
         s.entries = {{0, 0xFFFFFFFF, 0}, {0, 40, rel}};
       }},
  };
  for (const bool bigEndian : {false, true}) {
    for (const auto &c : cases) {
      MpfLayout layout;
      layout.bigEndian = bigEndian;
      c.change(layout, second, relative);
      const MpoFile file(layout);
      // `second` and `relative` were taken from the good file and hold only while the payload
      // keeps its length.
      ASSERT_EQ(file.payload.size(), good.payload.size()) << c.what;
      MpoPicture left;
      MpoPicture right;
      const DecodeStatus status = file.Read(left, right);
      EXPECT_EQ(status.result, Outcome::kCorrupt)
          << c.what << (bigEndian ? " (MM)" : " (II)");
      EXPECT_EQ(right.size, 0u) << c.what;
    }
  }

  MpoPicture left;
  MpoPicture right;
  std::string payload = good.payload;
  // Spoils the first letter of the byte-order mark, just after the four-byte signature.
  payload[4] = 'X';
  const std::string file =
      "\xFF\xD8" + payload + good.bytes.substr(good.secondAt);
  EXPECT_EQ(ReadMpoIndex(Bytes(file), file.size(),
                         {Bytes(file) + 2, payload.size()}, left, right)
                .result,
            Outcome::kCorrupt);
  // The file stays whole and only the segment's stated length shrinks, so reading on past the
  // segment would find good data and wrongly succeed. Which refusal comes back is left open.
  for (std::size_t cut = 0; cut < good.payload.size(); ++cut) {
    EXPECT_NE(ReadMpoIndex(Bytes(good.bytes), good.bytes.size(),
                           {Bytes(good.bytes) + 2, cut}, left, right)
                  .result,
              Outcome::kOk)
        << "segment cut to " << cut;
  }
}

} // namespace
