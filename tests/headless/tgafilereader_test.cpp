#include "image/tgafilereader.h"

#include "image/tgacodec.h"
#include "platform/memorybytesource.h"
#include "tests/support/temporarypattern.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// No pixel of the fixture is this, so a pixel left undrawn shows.
constexpr vPixel kUndrawn = 0;

TgaFixture Picture(std::uint8_t descriptor) {
  TgaFixture f;
  f.width = 7;
  f.height = 9;
  f.descriptor = descriptor;
  f.idLength = 2;
  f.color = [](int x, int y) {
    return static_cast<std::uint32_t>((x * 37 + y) << 16 | (y * 29 + 3) << 8 |
                                      (x * y + 11));
  };
  return f;
}

struct Read {
  std::vector<vPixel> pixels;
  bool cutShort = false;
};

// What the reader gives read row by row, the way it always has.
Read RowByRow(const std::string &bytes) {
  TgaFileReader reader;
  EXPECT_EQ(
      reader.Open(std::make_unique<MemoryByteSource>(
          reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size())),
      Outcome::kOk);
  LRMemoryDC canvas(reader.Header().width, reader.Header().height);
  EXPECT_TRUE(canvas.MakeStore());
  while (reader.ReadRow(canvas)) {
  }
  Read read{{}, reader.CutShort()};
  for (int y = 0; y < canvas.Height(); ++y)
    read.pixels.insert(read.pixels.end(), canvas.Row(y),
                       canvas.Row(y) + canvas.Width());
  return read;
}

class TgaFileReaderTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = TemporaryPattern("tgafilereader");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Reads in bands of two rows on three threads, from the file by its path
  // (a whole file is then read by the threads themselves) or from memory;
  // each time more rows are said to be in, they must be the final ones.
  Read InBands(const std::string &bytes, bool fromFile, int rowsFirst) {
    TgaFileReader reader;
    const std::string path = folder + "/picture.tga";
    if (fromFile) {
      EXPECT_TRUE(WriteBytes(path, bytes));
      EXPECT_EQ(reader.Open(path.c_str()), Outcome::kOk);
    } else {
      EXPECT_EQ(reader.Open(std::make_unique<MemoryByteSource>(
                    reinterpret_cast<const std::uint8_t *>(bytes.data()),
                    bytes.size())),
                Outcome::kOk);
    }
    const TgaHeader &h = reader.Header();
    LRMemoryDC canvas(h.width, h.height);
    EXPECT_TRUE(canvas.MakeStore());
    for (int i = 0; i < rowsFirst; ++i)
      EXPECT_TRUE(reader.ReadRow(canvas));
    // The rows said to be in, as they were then.
    std::vector<std::pair<int, std::vector<vPixel>>> seen;
    const auto storedRows = [&](int count) {
      std::vector<vPixel> rows;
      for (int r = 0; r < count; ++r) {
        const vPixel *row = canvas.Row(TgaCanvasRow(h, r));
        rows.insert(rows.end(), row, row + h.width);
      }
      return rows;
    };
    int last = rowsFirst;
    reader.ReadRows(canvas, BandWork{3, 2 * 3 * std::size_t{7}}, [&](int in) {
      EXPECT_GT(in, last);
      last = in;
      seen.emplace_back(in, storedRows(in));
    });
    EXPECT_EQ(last, h.height);
    EXPECT_FALSE(reader.ReadRow(canvas));
    for (const auto &[count, rows] : seen)
      EXPECT_EQ(rows, storedRows(count)) << count << " rows said to be in";
    Read read{{}, reader.CutShort()};
    for (int y = 0; y < canvas.Height(); ++y)
      read.pixels.insert(read.pixels.end(), canvas.Row(y),
                         canvas.Row(y) + canvas.Width());
    return read;
  }

  std::string folder;
};

// Both row orders, from a file and from memory, after none or some rows read
// one by one, and the file cut at every length from inside the image ID to
// the whole: the bands give what reading row by row gives, cut rows and the
// pixels past the end included.
TEST_F(TgaFileReaderTest, BandsOnThreadsReadWhatRowsOneByOneRead) {
  for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{0x20}}) {
    const std::string whole = Picture(descriptor).Bytes();
    for (std::size_t length = 19; length <= whole.size(); ++length) {
      const std::string bytes = whole.substr(0, length);
      const Read expected = RowByRow(bytes);
      ASSERT_EQ(
          std::count(expected.pixels.begin(), expected.pixels.end(), kUndrawn),
          0);
      for (const bool fromFile : {false, true}) {
        for (const int rowsFirst : {0, 3}) {
          SCOPED_TRACE(testing::Message()
                       << "descriptor " << int{descriptor} << ", " << length
                       << " of " << whole.size() << " bytes, "
                       << (fromFile ? "from the file" : "from memory") << ", "
                       << rowsFirst << " rows first");
          const Read read = InBands(bytes, fromFile, rowsFirst);
          EXPECT_EQ(read.pixels, expected.pixels);
          EXPECT_EQ(read.cutShort, expected.cutShort);
        }
      }
    }
  }
}

} // namespace
