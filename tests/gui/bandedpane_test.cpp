#include "anaglyph/alignsettings.h"
#include "tests/support/tgafixture.h"
#include "view/tandemcanvaspane.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// No pixel of these pictures, nor of their coloured anaglyph, is white, so a
// row shown white on the screen is a row not drawn yet.
TgaFixture Picture(int width, int height, std::uint8_t descriptor, int seed) {
  TgaFixture f;
  f.width = width;
  f.height = height;
  f.descriptor = descriptor;
  f.color = [seed](int x, int y) {
    return static_cast<std::uint32_t>((x * 7 + seed) % 250 << 16 |
                                      (y * 11 + x) % 250 << 8 |
                                      (x * y + seed * 3) % 250);
  };
  return f;
}

// Keeps what the pane's drawing area shows each time it is painted.
class PaintRecorder : public QObject {
public:
  explicit PaintRecorder(TandemCanvasPane &pane) : pane(pane) {
    pane.DrawingArea()->installEventFilter(this);
  }
  ~PaintRecorder() override { pane.DrawingArea()->removeEventFilter(this); }
  std::vector<QImage> shown;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      shown.push_back(pane.ScreenImage());
    return false;
  }

private:
  TandemCanvasPane &pane;
};

class BandedPaneTest : public testing::Test {
protected:
  void SetUp() override {
    alignSettings = AlignSettings{};
    one.work.threads = 1;
    // Bands of a row or two on four threads, each band shown as it is done.
    many.work = BandWork{4, 100};
    many.progressPace = ProgressPace{std::chrono::milliseconds(0),
                                     std::chrono::milliseconds(0)};
  }
  void TearDown() override { alignSettings = AlignSettings{}; }

  std::string Path(const std::string &name) const {
    return folder.filePath(QString::fromStdString(name)).toStdString();
  }
  static int Load(TandemCanvasPane &pane, ViewMode side,
                  const std::string &path) {
    pane.viewMode = side;
    return pane.LoadTGA(path.c_str());
  }
  // Every row of the picture in the view, in the order the rows were drawn,
  // is either shown as the canvas has it or white, and no shown row comes
  // after a white one; how many are shown.
  static int RowsShownInOrder(const QImage &screen, LRMemoryDC &canvas,
                              bool topFirst, bool &inOrder) {
    int shown = 0;
    bool blankSeen = false;
    for (int i = 0; i < canvas.Height(); ++i) {
      const int y = topFirst ? i : canvas.Height() - 1 - i;
      bool drawn = true;
      bool blank = true;
      for (int x = 0; x < canvas.Width(); ++x) {
        const QRgb pixel = screen.pixel(x, y);
        drawn = drawn &&
                pixel == (0xFF000000u | AsReadPixel(canvas.ReadPixel(x, y)));
        blank = blank && pixel == 0xFFFFFFFFu;
      }
      inOrder = inOrder && (drawn || blank) && !(drawn && blankSeen);
      blankSeen = blankSeen || blank;
      shown += drawn ? 1 : 0;
    }
    return shown;
  }

  QTemporaryDir folder;
  TandemCanvasPane one;
  TandemCanvasPane many;
};

// Both row orders, a right picture cut short inside a pixel, both kinds with
// a shift and brightness: the canvases and the saved file are the same
// whether the work is shared out or done on one thread.
TEST_F(BandedPaneTest, ThreadsGiveTheCanvasesAndFileOfOneThread) {
  for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{0x20}}) {
    for (const bool cut : {false, true}) {
      const std::string left = Path("left.tga");
      const std::string right = Path("right.tga");
      ASSERT_TRUE(Picture(37, 23, 0x20, 1).Write(left));
      std::string rightBytes = Picture(37, 23, descriptor, 2).Bytes();
      if (cut)
        rightBytes.resize(rightBytes.size() * 3 / 5 + 1);
      ASSERT_TRUE(WriteBytes(right, rightBytes));
      for (const int colored : {0, 1}) {
        SCOPED_TRACE(testing::Message()
                     << "descriptor " << int{descriptor}
                     << (cut ? ", cut" : ", whole")
                     << (colored ? ", coloured" : ", monochrome"));
        alignSettings.dx = 3;
        alignSettings.dy = -2;
        alignSettings.brightness = 7;
        alignSettings.colored = colored;
        std::string saved[2];
        TandemCanvasPane *panes[] = {&one, &many};
        for (int i = 0; i < 2; ++i) {
          TandemCanvasPane &pane = *panes[i];
          ASSERT_EQ(Load(pane, kViewLeft, left), 0);
          ASSERT_EQ(Load(pane, kViewRight, right), 0);
          pane.viewMode = kViewAnaglyph;
          ASSERT_EQ(pane.Make3D(), 0);
          const std::string out = Path("out" + std::to_string(i) + ".tga");
          ASSERT_EQ(pane.SaveTGA(out.c_str()), 0);
          saved[i] = ReadBytes(out);
        }
        EXPECT_EQ(saved[1], saved[0]);
        for (auto canvas :
             {&TandemCanvasPane::leftCanvas, &TandemCanvasPane::rightCanvas,
              &TandemCanvasPane::anaglyphCanvas}) {
          LRMemoryDC &a = *(one.*canvas);
          LRMemoryDC &b = *(many.*canvas);
          ASSERT_EQ(b.Width(), a.Width());
          ASSERT_EQ(b.Height(), a.Height());
          for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
              ASSERT_EQ(b.ReadPixel(x, y), a.ReadPixel(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// While a load or a build runs, the screen shows the rows done so far in the
// order they are drawn (a file's own row order, an anaglyph's top to bottom)
// and the rest white, never a row done out of turn.
TEST_F(BandedPaneTest, ScreenShowsTheRowsAsTheyArriveInOrder) {
  many.Widget()->resize(200, 150);
  many.Widget()->show();
  QApplication::processEvents();
  ASSERT_GE(many.viewWidth, 60);
  ASSERT_GE(many.viewHeight, 40);
  for (const std::uint8_t descriptor : {std::uint8_t{0}, std::uint8_t{0x20}}) {
    SCOPED_TRACE(testing::Message() << "descriptor " << int{descriptor});
    const std::string left = Path("left.tga");
    const std::string right = Path("right.tga");
    ASSERT_TRUE(Picture(60, 40, descriptor, 3).Write(left));
    ASSERT_TRUE(Picture(60, 40, 0x20, 4).Write(right));
    alignSettings.colored = 1;
    const struct {
      const char *what;
      ViewMode mode;
      bool topFirst;
    } steps[] = {{"load", kViewLeft, descriptor != 0},
                 {"build", kViewAnaglyph, true}};
    ASSERT_EQ(Load(many, kViewRight, right), 0);
    for (const auto &step : steps) {
      PaintRecorder recorder(many);
      if (step.mode == kViewLeft)
        ASSERT_EQ(Load(many, kViewLeft, left), 0);
      else
        ASSERT_EQ((many.viewMode = kViewAnaglyph, many.Make3D()), 0);
      LRMemoryDC &canvas =
          step.mode == kViewLeft ? *many.leftCanvas : *many.anaglyphCanvas;
      int before = 0;
      int growths = 0;
      for (const QImage &screen : recorder.shown) {
        bool inOrder = true;
        const int shown =
            RowsShownInOrder(screen, canvas, step.topFirst, inOrder);
        EXPECT_TRUE(inOrder) << step.what;
        EXPECT_GE(shown, before) << step.what;
        growths += shown > before ? 1 : 0;
        before = shown;
      }
      EXPECT_EQ(before, 40) << step.what << " ends showing the whole picture";
      EXPECT_GE(growths, 5) << step.what << " shows rows while it runs";
    }
  }
}

} // namespace
