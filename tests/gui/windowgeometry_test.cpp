#include "tests/gui/modaldriver.h"
#include "tests/gui/windowfixture.h"

#include "v/vframe.h"
#include "v/vmenupane.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QtTest/QTest>
#include <chrono>

namespace {

constexpr std::uint32_t kRed = 0xFF0000;

// Counts the events the application hands to any of its objects while it
// is installed.
class EventCount : public QObject {
public:
  EventCount() { QApplication::instance()->installEventFilter(this); }
  ~EventCount() override { QApplication::instance()->removeEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *) override {
    ++count;
    return false;
  }
};

// The main window over a red picture larger than it, in a frame of a known
// size, everything painted.
class WindowGeometryTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame = tandemApp.Frame();
    frame->showNormal();
    frame->resize(1000, 760);
    TgaFixture picture;
    picture.width = 900;
    picture.height = 700;
    picture.color = [](int, int) { return kRed; };
    Load(idLoadLeft, Write("red.tga", picture));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 30000));
    Settle();
  }

  // Handles events until a round of them brings no more: every move,
  // resize, layout and paint that the last change caused is done.
  static void Settle() {
    EventCount events;
    const QDeadlineTimer patience(std::chrono::seconds(30));
    do {
      events.count = 0;
      QApplication::processEvents();
    } while (events.count > 0 && !patience.hasExpired());
    if (events.count > 0)
      ADD_FAILURE() << "the window never settled";
  }

  // What the frame shows on the screen, not a fresh rendering of it.
  QImage OnScreen() const {
    return frame->screen()->grabWindow(frame->winId()).toImage();
  }

  QRect InFrame(QWidget *widget) const {
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
  }

  // Red pixels of the multi-document area outside the main window.
  int GhostPixels() const {
    const QImage shown = OnScreen();
    const QRect area = InFrame(frame->MdiArea()->viewport());
    const QRect inside = InFrame(window->SubWindow());
    int ghosts = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (!inside.contains(x, y) && (shown.pixel(x, y) & 0xFFFFFF) == kRed)
          ++ghosts;
    return ghosts;
  }

  static void Mouse(QWidget *to, QEvent::Type type, QPoint at,
                    Qt::MouseButtons held) {
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
  }

  vFrame *frame = nullptr;
};

TEST_F(WindowGeometryTest, ShrinkingByTheCornerLeavesNoOldPicture) {
  QMdiSubWindow *sub = window->SubWindow();
  const QSize before = sub->size();
  QPoint at(sub->width() - 2, sub->height() - 2);
  // The window picks its resize grip from where the pointer hovers.
  Mouse(sub, QEvent::MouseMove, at, Qt::NoButton);
  Mouse(sub, QEvent::MouseButtonPress, at, Qt::LeftButton);
  for (int step = 0; step < 6; ++step) {
    at -= QPoint(30, 30);
    Mouse(sub, QEvent::MouseMove, at, Qt::LeftButton);
    QApplication::processEvents();
  }
  Mouse(sub, QEvent::MouseButtonRelease, at, Qt::NoButton);
  Settle();
  ASSERT_LT(sub->width(), before.width() - 100);
  EXPECT_EQ(GhostPixels(), 0);
}

} // namespace

namespace {

QAction *WindowMenuItem(TandemCmdWindow *window, const QString &text) {
  for (QAction *menu : window->MenuPane()->MenuBar()->actions()) {
    if (menu->text() != "&Window")
      continue;
    for (QAction *item : menu->menu()->actions())
      if (item->text() == text)
        return item;
  }
  return nullptr;
}

TEST_F(WindowGeometryTest, CascadeAndTileKeepTheOpeningSize) {
  for (const char *item : {"&Cascade", "&Tile", "&Cascade"}) {
    QAction *action = WindowMenuItem(window, item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    Settle();
    QWidget *content = window->Content();
    EXPECT_GE(content->width(), 400) << item;
    EXPECT_GE(content->height(), 400) << item;
    EXPECT_TRUE(frame->MdiArea()->viewport()->rect().contains(
        QRect(window->SubWindow()->pos(), window->SubWindow()->size())))
        << item;
    // The bars stand along the pane's right and bottom edges.
    QWidget *pane = Pane()->Widget();
    EXPECT_EQ(Pane()->VerticalBar()->geometry().right(), pane->width() - 1)
        << item;
    EXPECT_EQ(Pane()->HorizontalBar()->geometry().bottom(), pane->height() - 1)
        << item;
    EXPECT_EQ(GhostPixels(), 0) << item;
  }
}

} // namespace

namespace {

// The frame may still be growing to its maximised size when a notice comes
// up; the notice follows it.
TEST_F(WindowTest, NoticeStaysCentredOverTheFrame) {
  vModalAnswers::Disable();
  vFrame *frame = tandemApp.Frame();
  frame->showNormal();
  frame->setGeometry(40, 30, 500, 400);
  ModalDriver driver;
  QPoint shownAt, frameAt;
  driver.Then(
      "the About notice, then the frame grows",
      [](QWidget *m) { return qobject_cast<QMessageBox *>(m); },
      [frame](QWidget *) { frame->setGeometry(200, 150, 900, 600); });
  driver.Then(
      "the About notice after the frame grew",
      [](QWidget *m) { return qobject_cast<QMessageBox *>(m); },
      [&](QWidget *m) {
        shownAt = m->frameGeometry().center();
        frameAt = frame->frameGeometry().center();
        QTest::keyClick(m, Qt::Key_Return);
      });
  window->WindowCommand(idAbout, 0, C_Menu);
  vModalAnswers::Enable();
  EXPECT_LE((shownAt - frameAt).manhattanLength(), 2)
      << shownAt.x() << "," << shownAt.y() << " over " << frameAt.x() << ","
      << frameAt.y();
}

} // namespace
