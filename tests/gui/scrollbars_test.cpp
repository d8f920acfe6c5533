#include "tests/gui/windowfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

// The main window with a picture larger than its view, each pixel's colour
// telling its place, so that the screen shows which part is on view.
class ScrollBarTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    QApplication::setWheelScrollLines(3);
    TgaFixture picture;
    picture.width = 1000;
    picture.height = 900;
    picture.color = [](int x, int y) {
      return static_cast<std::uint32_t>(x << 12 | y);
    };
    Load(idLoadLeft, Write("big.tga", picture));
    ASSERT_TRUE(Bar(true)->isVisible());
    ASSERT_TRUE(Bar(false)->isVisible());
  }

  QScrollBar *Bar(bool horizontal) const {
    return horizontal ? Pane()->HorizontalBar() : Pane()->VerticalBar();
  }

  // The model's thumb, which the bar must show.
  int Thumb(bool horizontal) const {
    int shown, top;
    if (horizontal)
      Pane()->GetHScroll(shown, top);
    else
      Pane()->GetVScroll(shown, top);
    return top;
  }

  // Thumb and picture agree: the bar shows the model's thumb, the thumb
  // stands where the horizontal offset puts it, and the screen shows the
  // picture from the offsets.
  void ExpectThumbAndPictureAgree(const std::string &after) const {
    for (bool horizontal : {true, false})
      EXPECT_EQ(Bar(horizontal)->value(),
                std::min(Thumb(horizontal), Bar(horizontal)->maximum()))
          << after;
    EXPECT_EQ(Thumb(true), Pane()->scrollX * 100 / Pane()->imageWidth) << after;
    const QRgb corner = Pane()->ScreenImage().pixel(0, 0) & 0xFFFFFF;
    EXPECT_EQ(corner,
              static_cast<QRgb>(Pane()->scrollX << 12 | Pane()->scrollY))
        << after;
  }

  void ScrollTo(int x, int y) {
    Pane()->scrollX = x;
    Pane()->scrollY = y;
    Pane()->ScrollView(3, 0);
  }

  static void Turn(QWidget *over, QPoint angle,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent event(at, over->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &event);
  }

  // Opens the bar's context menu at a point and clicks one of its entries.
  static void ChooseFromMenu(QScrollBar *bar, QPoint at, const QString &entry) {
    bool chosen = false;
    QTimer::singleShot(0, bar, [&] {
      auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      if (!menu)
        return;
      for (QAction *action : menu->actions()) {
        if (action->text() != entry)
          continue;
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(action).center());
        chosen = true;
        return;
      }
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    EXPECT_TRUE(chosen) << "no entry " << entry.toStdString();
  }
};

TEST_F(ScrollBarTest, WheelOverThePictureStepsLikeTheArrows) {
  QWidget *picture = Pane()->DrawingArea();
  const struct {
    QPoint angle;
    Qt::KeyboardModifiers modifiers;
    int scrollX;
    int scrollY;
  } turns[] = {
      {{0, -120}, Qt::NoModifier, 0, 24},     // one notch down: three arrows
      {{0, -40}, Qt::NoModifier, 0, 32},      // a third of a notch: one arrow
      {{0, -20}, Qt::NoModifier, 0, 32},      // less: kept for the next turn
      {{0, -20}, Qt::NoModifier, 0, 40},      // which makes one more
      {{0, 120}, Qt::NoModifier, 0, 16},      // up
      {{0, -120}, Qt::ShiftModifier, 24, 16}, // Shift: sideways
      {{-240, 0}, Qt::NoModifier, 72, 16},    // a sideways wheel
      {{120, 0}, Qt::NoModifier, 48, 16},
  };
  for (const auto &turn : turns) {
    Turn(picture, turn.angle, turn.modifiers);
    EXPECT_EQ(Pane()->scrollX, turn.scrollX) << turn.angle.x();
    EXPECT_EQ(Pane()->scrollY, turn.scrollY) << turn.angle.y();
    ExpectThumbAndPictureAgree("a wheel turn over the picture");
  }
}

TEST_F(ScrollBarTest, WheelOverABarMovesItsPicture) {
  Turn(Bar(true), {0, -120});
  EXPECT_EQ(Pane()->scrollX, 24);
  EXPECT_EQ(Pane()->scrollY, 0);
  ExpectThumbAndPictureAgree("the wheel over the horizontal bar");
  Turn(Bar(false), {0, -240});
  EXPECT_EQ(Pane()->scrollY, 48);
  ExpectThumbAndPictureAgree("the wheel over the vertical bar");
  Turn(Bar(false), {0, 480});
  EXPECT_EQ(Pane()->scrollY, 0) << "stops at the top";
  ExpectThumbAndPictureAgree("the wheel up past the top");
}

TEST_F(ScrollBarTest, WheelDoesNothingWhereThePictureFits) {
  TgaFixture small;
  Load(idLoadLeft, Write("small.tga", small));
  ASSERT_FALSE(Bar(false)->isVisible());
  Turn(Pane()->DrawingArea(), {0, -120});
  Turn(Pane()->DrawingArea(), {-120, 0});
  EXPECT_EQ(Pane()->scrollX, 0);
  EXPECT_EQ(Pane()->scrollY, 0);
}

TEST_F(ScrollBarTest, ContextMenuEntriesMoveThePicture) {
  QScrollBar *bar = Bar(true);
  const QPoint nearEnd(bar->width() * 9 / 10, bar->height() / 2);
  const QPoint nearStart(bar->width() / 10, bar->height() / 2);
  const QPoint middle(bar->width() / 2, bar->height() / 2);
  const struct {
    const char *entry;
    QPoint at;
    int direction; // of scrollX: -1 left, +1 right
  } entries[] = {
      {"Scroll here", nearEnd, 1}, {"Scroll here", nearStart, -1},
      {"Left edge", middle, -1},   {"Right edge", middle, 1},
      {"Page left", middle, -1},   {"Page right", middle, 1},
      {"Scroll left", middle, -1}, {"Scroll right", middle, 1},
  };
  for (const auto &entry : entries) {
    ScrollTo(entry.direction > 0 ? 200 : 500, 40);
    const int before = Pane()->scrollX;
    ChooseFromMenu(bar, entry.at, entry.entry);
    const int moved = Pane()->scrollX - before;
    EXPECT_EQ(moved > 0   ? 1
              : moved < 0 ? -1
                          : 0,
              entry.direction)
        << entry.entry;
    EXPECT_EQ(Pane()->scrollY, 40) << entry.entry;
    ExpectThumbAndPictureAgree(entry.entry);
  }
}

} // namespace
