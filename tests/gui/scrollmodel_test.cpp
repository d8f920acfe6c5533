#include "anaglyph/alignsettings.h"
#include "view/tandemcanvaspane.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// A pane as the window holds it, with a picture of the given size "loaded"
// into its scroll model and a view of the given size.
class ScrollModelTest : public testing::Test {
protected:
  void Load(int pictureWidth, int pictureHeight, int width, int height) {
    pane.imageWidth = pictureWidth;
    pane.imageHeight = pictureHeight;
    pane.Resize(width, height);
  }
  int HThumb() {
    int shown, top;
    pane.GetHScroll(shown, top);
    return top;
  }
  int VThumb() {
    int shown, top;
    pane.GetVScroll(shown, top);
    return top;
  }
  bool HVisible() {
    int shown, top;
    return pane.GetHScroll(shown, top) != 0;
  }
  bool VVisible() {
    int shown, top;
    return pane.GetVScroll(shown, top) != 0;
  }

  TandemCanvasPane pane;
};

TEST_F(ScrollModelTest, StartsWithAnEmptyImageSetAndWhiteCanvases) {
  EXPECT_EQ(pane.imageWidth, 0);
  EXPECT_EQ(pane.imageHeight, 0);
  EXPECT_EQ(pane.viewWidth, 400);
  EXPECT_EQ(pane.viewHeight, 400);
  EXPECT_EQ(pane.viewMode, kViewLeft);
  EXPECT_EQ(pane.header, TgaHeader{});
  EXPECT_EQ(pane.leftHeader, TgaHeader{});
  EXPECT_EQ(pane.rightHeader, TgaHeader{});
  for (LRMemoryDC *canvas : {pane.leftCanvas.get(), pane.rightCanvas.get(),
                             pane.anaglyphCanvas.get()}) {
    EXPECT_EQ(canvas->Width(), 400);
    EXPECT_EQ(canvas->ReadPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(canvas->ReadPixel(399, 399), 0x00FFFFFFu);
  }
}

TEST_F(ScrollModelTest, ResizeBeforeAnyPictureKeepsBarsHidden) {
  pane.Resize(640, 480);
  EXPECT_FALSE(HVisible());
  EXPECT_FALSE(VVisible());
  EXPECT_EQ(pane.GetBackground(), vColor(100, 100, 128));
}

TEST_F(ScrollModelTest, ResizeResetsOffsetsAndPlacesThumbsAtZero) {
  Load(1000, 800, 400, 300);
  pane.scrollX = 120;
  pane.scrollY = 64;
  pane.Resize(400, 300);
  EXPECT_EQ(pane.hShown, 40);
  EXPECT_EQ(pane.vShown, 37);
  EXPECT_EQ(pane.scrollX, 0);
  EXPECT_EQ(pane.scrollY, 0);
  EXPECT_TRUE(HVisible());
  EXPECT_TRUE(VVisible());
  EXPECT_EQ(HThumb(), 0);
  EXPECT_EQ(VThumb(), 0);
}

TEST_F(ScrollModelTest, PictureAsLargeAsTheViewNeedsNoBars) {
  Load(500, 300, 500, 300);
  EXPECT_FALSE(HVisible());
  EXPECT_FALSE(VVisible());
}

TEST_F(ScrollModelTest, HorizontalPageMovesFollowTheWorkedExample) {
  Load(2000, 300, 500, 300);
  ASSERT_EQ(pane.hShown, 25);
  pane.scrollX = 200;
  const struct {
    int top;
    int scrollX;
    int thumb;
  } steps[] = {
      {20, 400, 20}, // right of the thumb, ends inside the visible part
      {80, 450, 22}, // dragged beyond it: one page of 50 pixels
      {12, 240, 12}, // left of the thumb: jumps
  };
  for (const auto &step : steps) {
    pane.HPage(25, step.top);
    EXPECT_EQ(pane.scrollX, step.scrollX) << step.top;
    EXPECT_EQ(HThumb(), step.thumb) << step.top;
  }
}

TEST_F(ScrollModelTest, BarClicksReportThroughTheFramework) {
  Load(1000, 1000, 400, 300);
  // Beside the thumb: the bar's own position moves by 10.
  pane.HorizontalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(pane.scrollX, 100);
  EXPECT_EQ(HThumb(), 10);
  // At 5, a click left of the thumb reports 0.
  pane.scrollX = 50;
  pane.SetHScroll(pane.hShown, 5);
  pane.HorizontalBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(pane.scrollX, 0);
  // Going to the end steps 50 pixels, or to the end if that is nearer.
  pane.HorizontalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(pane.scrollX, 50);
  pane.scrollX = 580;
  pane.HorizontalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(pane.scrollX, 600);
  EXPECT_EQ(HThumb(), 60);
}

TEST_F(ScrollModelTest, ArrowsStepEightPixelsAndClamp) {
  Load(1000, 1000, 400, 300);
  pane.scrollX = 596;
  pane.HorizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(pane.scrollX, 600);
  EXPECT_EQ(HThumb(), 60);

  pane.scrollY = 5;
  pane.VerticalBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(pane.scrollY, 0);
  EXPECT_EQ(VThumb(), 0);

  // Down from 0: 8 pixels is still thumb 0, and the framework's own step
  // moves it one further.
  pane.VerticalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(pane.scrollY, 8);
  EXPECT_EQ(VThumb(), 1);
}

TEST_F(ScrollModelTest, ScrollValuesOutsidePercentAreIgnored) {
  Load(1000, 1000, 400, 300);
  pane.SetHScroll(40, 30);
  pane.SetHScroll(40, 101);
  pane.SetHScroll(-1, 10);
  EXPECT_EQ(HThumb(), 30);
}

TEST_F(ScrollModelTest, ClicksRecordPanePointsForTheShownEye) {
  alignSettings = AlignSettings{};
  Load(1000, 1000, 400, 300);
  pane.scrollX = 300;
  pane.viewMode = kViewLeft;
  pane.MouseDown(10, 20, 1);
  pane.viewMode = kViewRight;
  pane.MouseDown(30, 40, 3);
  pane.viewMode = kViewAnaglyph;
  pane.MouseDown(50, 60, 1);
  EXPECT_EQ(alignSettings.leftPoint.x, 10);
  EXPECT_EQ(alignSettings.leftPoint.y, 20);
  EXPECT_EQ(alignSettings.rightPoint.x, 30);
  EXPECT_EQ(alignSettings.rightPoint.y, 40);
}

TEST_F(ScrollModelTest, ShowViewCopiesTheVisiblePartOfTheNamedPicture) {
  pane.Widget()->resize(300, 200);
  pane.Widget()->show();
  ASSERT_EQ(pane.viewWidth, 300);
  ASSERT_EQ(pane.viewHeight, 200);
  vPen marker(200, 10, 30);
  pane.rightCanvas->SetPen(marker);
  pane.rightCanvas->DrawPoint(105, 52);
  pane.scrollX = 100;
  pane.scrollY = 50;

  pane.viewMode = kViewRight;
  pane.ShowView();
  QImage screen = pane.ScreenImage();
  EXPECT_EQ(screen.pixelColor(5, 2), QColor(200, 10, 30));
  EXPECT_EQ(screen.pixelColor(0, 0), QColor(255, 255, 255));

  // The left picture shares the offsets; only the part inside a canvas is
  // copied, the rest keeps the background.
  pane.scrollX = 250;
  pane.viewMode = kViewLeft;
  pane.Clear();
  pane.ShowView();
  screen = pane.ScreenImage();
  EXPECT_EQ(screen.pixelColor(5, 2), QColor(255, 255, 255));
  EXPECT_EQ(screen.pixelColor(149, 10), QColor(255, 255, 255));
  EXPECT_EQ(screen.pixelColor(150, 10), QColor(100, 100, 128));
}

} // namespace
