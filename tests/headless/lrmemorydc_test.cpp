/*
 * Checks how an in-memory canvas answers single pixel reads after clearing, drawing and
 * replacement: white inside, all bits set outside its bounds. Each test builds its own canvas. The
 * later ones reuse one store for several sizes and try a canvas that has no store.
 */
#include "image/lrmemorydc.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// For a side of 400 the last valid index is 399, so 400 and -1 lie just outside. White inside has
// a zero top byte, which keeps 0x00FFFFFF apart from the 0xFFFFFFFF of an outside read.
TEST(LRMemoryDCTest, ReadsBackInsideAndAllOnesOutside) {
  LRMemoryDC canvas(400, 400);
  canvas.Clear();
  const struct {
    int x, y;
    unsigned expected;
  } cases[] = {
      {0, 0, 0x00FFFFFFu},   {399, 399, 0x00FFFFFFu}, {400, 0, 0xFFFFFFFFu},
      {0, 400, 0xFFFFFFFFu}, {-1, 0, 0xFFFFFFFFu},    {0, -1, 0xFFFFFFFFu},
  };
  for (const auto &c : cases)
    EXPECT_EQ(canvas.ReadPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(LRMemoryDCTest, PointReadsBackAsBlueGreenRed) {
  LRMemoryDC canvas(6, 5);
  canvas.Clear();
  canvas.SetPen(vPen(0x12, 0x34, 0x56));
  canvas.DrawPoint(5, 0);
  // The first pen component lands in the lowest byte: 0x12, 0x34, 0x56 read back as 0x00563412.
  EXPECT_EQ(canvas.ReadPixel(5, 0), 0x00563412u);
  EXPECT_EQ(canvas.ReadPixel(0, 4), 0x00FFFFFFu);
  canvas.DrawPoint(6, 0); // outside: no effect, no crash
  EXPECT_EQ(canvas.ReadPixel(6, 0), 0xFFFFFFFFu);
}

TEST(LRMemoryDCTest, ReplacedCanvasStartsWhiteAtItsNewSize) {
  auto canvas = std::make_unique<LRMemoryDC>(400, 400);
  canvas->Clear();
  canvas->SetPen(vPen(1, 2, 3));
  canvas->DrawPoint(10, 10);
  canvas = std::make_unique<LRMemoryDC>(640, 480);
  canvas->Clear();
  EXPECT_EQ(canvas->ReadPixel(639, 479), 0x00FFFFFFu);
  EXPECT_EQ(canvas->ReadPixel(10, 10), 0x00FFFFFFu);
  EXPECT_EQ(canvas->ReadPixel(640, 0), 0xFFFFFFFFu);
}

// A canvas whose store holds a new size is used again at that size, with the
// pen of a new canvas, and every pixel of the new size can be drawn while
// the rest reads as outside; one that outgrows its store is a new canvas.
TEST(LRMemoryDCTest, ReadyCanvasUsesAgainAStoreThatHoldsTheNewSize) {
  auto slot = std::make_unique<LRMemoryDC>(640, 480);
  ASSERT_TRUE(slot->MakeStore());
  slot->SetPen(vPen(1, 2, 3));
  LRMemoryDC *const first = slot.get();
  // The store begins with 640 * 480 = 307200 pixels. 480 x 640 needs exactly as many in rows of
  // another length, 1 x 1 must not cost the store its capacity for the next round, and 641 x 480
  // needs 307840, which no longer fits.
  const struct {
    int width, height;
    bool same;
  } sizes[] = {{320, 240, true},
               {480, 640, true},
               {1, 1, true},
               {640, 480, true},
               {641, 480, false}};
  for (const auto &size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    ASSERT_TRUE(ReadyCanvas(slot, size.width, size.height,
                            CanvasReuse::kKeepUntilReplaced));
    EXPECT_EQ(slot.get() == first, size.same);
    ASSERT_EQ(slot->Width(), size.width);
    ASSERT_EQ(slot->Height(), size.height);
    for (int y = 0; y < size.height; ++y)
      std::fill_n(slot->Row(y), size.width, vPackPixel(9, 8, 7));
    EXPECT_EQ(slot->ReadPixel(0, 0), 0x00070809u);
    slot->DrawPoint(size.width - 1, size.height - 1);
    EXPECT_EQ(slot->ReadPixel(size.width - 1, size.height - 1), 0u)
        << "drawn with a new canvas's black pen";
    EXPECT_EQ(slot->ReadPixel(size.width, 0), 0xFFFFFFFFu);
    EXPECT_EQ(slot->ReadPixel(0, size.height), 0xFFFFFFFFu);
  }
}

TEST(LRMemoryDCTest, CanvasWhoseStoreCannotBeMadeDrawsNothing) {
  // A width of zero leaves no pixel to store; clearing and drawing must still return normally.
  LRMemoryDC empty(0, 10);
  empty.Clear();
  empty.DrawPoint(0, 0);
  EXPECT_FALSE(empty.HasStore());
  EXPECT_EQ(empty.ReadPixel(0, 0), 0xFFFFFFFFu);
}

} // namespace
