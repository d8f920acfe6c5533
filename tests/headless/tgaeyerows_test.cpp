/*
 * Checks that the rows TgaEyeRows hands out one at a time match the picture TgaFileReader loads
 * from the same file. LoadedRows flattens the loaded canvas into one string of B, G, R bytes per
 * row. The first test writes a fixture cut at successive sizes and compares every row with those
 * strings. The second checks what Open returns for a 32-bit picture and for a folder.
 */
#include "batch/tgaeyerows.h"

#include "image/tgafilereader.h"
#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The rows the window's load draws, as B, G, R bytes top row first.
std::vector<std::string> LoadedRows(const std::string &path) {
  TgaFileReader reader;
  EXPECT_EQ(reader.Open(path.c_str()), Outcome::kOk);
  std::unique_ptr<LRMemoryDC> canvas;
  EXPECT_EQ(reader.ReadPicture(canvas, CanvasReuse::kReleaseFirst),
            Outcome::kOk);
  std::vector<std::string> rows;
  for (int y = 0; y < canvas->Height(); ++y) {
    std::string row;
    for (int x = 0; x < canvas->Width(); ++x) {
      const vPixel p = canvas->Row(y)[x];
      row += static_cast<char>(vPixelBlue(p));
      row += static_cast<char>(vPixelGreen(p));
      row += static_cast<char>(vPixelRed(p));
    }
    rows.push_back(row);
  }
  return rows;
}

// Every row, in every row order, with an image ID, and cut at every byte
// from inside the ID to past the end: what the load draws.
class TgaEyeRowsTest : public BatchFolderTest {};

TEST_F(TgaEyeRowsTest, RowsAreThoseALoadDraws) {
  const std::string path = Path("tgaeyerows.tga");
  for (const std::uint8_t descriptor : {0x00, 0x20, 0x08}) {
    TgaFixture fixture;
    fixture.descriptor = descriptor;
    fixture.idLength = 3;
    const std::string full = fixture.Bytes();
    // A size of 18 keeps the whole header and none of the three ID bytes, so the smallest file has
    // no pixel data.
    for (std::size_t size = 18; size <= full.size() + 2; ++size) {
      SCOPED_TRACE("descriptor " + std::to_string(descriptor) + ", " +
                   std::to_string(size) + " bytes");
      WriteBytes(path, full.substr(0, size));
      TgaEyeRows rows;
      ASSERT_EQ(rows.Open(path.c_str()), Outcome::kOk);
      // Asked before any row is read, so Open alone must have settled it.
      EXPECT_EQ(rows.CutShort(), size < full.size());
      const std::vector<std::string> loaded = LoadedRows(path);
      std::vector<std::uint8_t> scratch(3 * fixture.width);
      for (int y = 0; y < fixture.height; ++y) {
        // The comparison goes through the returned pointer, since Row need not have put the bytes
        // in scratch.
        const std::uint8_t *row = rows.Row(y, scratch.data());
        EXPECT_EQ(
            std::string(reinterpret_cast<const char *>(row), scratch.size()),
            loaded[y])
            << "row " << y;
      }
    }
  }
}

TEST_F(TgaEyeRowsTest, RefusesWhatTheLoadRefuses) {
  const std::string path = Path("tgaeyerows_refused.tga");
  TgaFixture deep;
  deep.pixelDepth = 32;
  deep.Write(path);
  TgaEyeRows rows;
  EXPECT_EQ(rows.Open(path.c_str()), Outcome::kNot24Bit);
  EXPECT_EQ(TgaEyeRows().Open(folder.c_str()), Outcome::kCannotOpen);
}

} // namespace
