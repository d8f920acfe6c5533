#include "image/tgafilewriter.h"

#include "image/lrmemorydc.h"
#include "image/tgacodec.h"
#include "platform/memorybytesink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The bytes a save on `threads` threads writes, in bands of `chunkBytes`.
std::string Saved(const vMemoryDC &anaglyph, const TgaHeader &header, int dx,
                  int dy, std::size_t chunkBytes, int threads) {
  MemoryByteSink sink;
  const TgaFileWriter writer{header, dx, dy, chunkBytes, threads};
  EXPECT_EQ(writer.Write(sink, anaglyph), Outcome::kOk);
  return sink.bytes;
}

// Both row orders, shifts of each sign, and an anaglyph narrower and lower
// than the picture (whose missing pixels are white): bands of one row or a
// few on several threads write what one band after another on one thread
// writes, and that is the anaglyph's pixels, blue first, in the file's order.
TEST(TgaFileWriterTest, BandsOnThreadsWriteWhatOneThreadWrites) {
  LRMemoryDC anaglyph(9, 7);
  ASSERT_TRUE(anaglyph.MakeStore());
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      anaglyph.Row(y)[x] = vPackPixel(x * 20, y * 30, x + y);
  for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{8}}) {
    for (const auto &[dx, dy] : {std::pair(0, 0), std::pair(3, -2),
                                 std::pair(-4, 1), std::pair(2, 5)}) {
      for (const int width : {9, 12}) {
        TgaHeader header;
        header.imageType = 2;
        header.pixelDepth = 24;
        header.imageDescriptor = descriptor;
        header.width = static_cast<std::int16_t>(width);
        header.height = static_cast<std::int16_t>(width == 9 ? 7 : 10);
        SCOPED_TRACE(testing::Message()
                     << "descriptor " << int{descriptor} << ", dx " << dx
                     << ", dy " << dy << ", picture " << header.width << " x "
                     << header.height);
        const std::string one = Saved(anaglyph, header, dx, dy, 1 << 20, 1);
        const int columns = header.width - std::abs(dx);
        const int rows = header.height - std::abs(dy);
        ASSERT_EQ(one.size(), kTgaHeaderSize + 3u * columns * rows);
        for (int i = 0; i < rows; ++i) {
          const int y = std::max(dy, 0) + (descriptor ? i : rows - 1 - i);
          for (int c = 0; c < columns; ++c) {
            const unsigned expected =
                anaglyph.ReadPixel(std::max(dx, 0) + c, y);
            const std::size_t at = kTgaHeaderSize + 3u * (i * columns + c);
            EXPECT_EQ(static_cast<std::uint8_t>(one[at]),
                      expected >> 16 & 0xFF);
            EXPECT_EQ(static_cast<std::uint8_t>(one[at + 1]),
                      expected >> 8 & 0xFF);
            EXPECT_EQ(static_cast<std::uint8_t>(one[at + 2]), expected & 0xFF);
          }
        }
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3 * 8 * 2}})
          EXPECT_EQ(Saved(anaglyph, header, dx, dy, chunk, 4), one)
              << "bands of " << chunk << " bytes";
      }
    }
  }
}

} // namespace
