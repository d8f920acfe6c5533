#include "v/vkeepcentred.h"

#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

// How long a wait for the X server or Qt may take, on a busy machine.
constexpr int kPatienceMs = 30000;

// Runs on Qt's X platform only, in an X server without a window manager:
// the test frames the modal window itself, the way a window manager does
// when it has just taken a window.
class KeepCentredX11Test : public testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs Qt's X platform";
    x = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  }
  void TearDown() override {
    if (x)
      xcb_disconnect(x);
  }

  // The screen position of a window's inside, as the X server has it.
  QPoint OnScreen(xcb_window_t window) {
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        x, xcb_translate_coordinates(x, window, root, 0, 0), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    free(reply);
    return at;
  }

  // Puts the window at (1, 21) inside a new 1 x 1 frame at the screen's
  // corner and tells it where it now is, as a window manager does before it
  // gives the frame its size; Qt then sees a frame smaller than the window.
  void FrameTiny(xcb_window_t window, QSize size) {
    frame = xcb_generate_id(x);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(x, frame);
    xcb_reparent_window(x, window, frame, 1, 21);
    xcb_configure_notify_event_t moved{};
    moved.response_type = XCB_CONFIGURE_NOTIFY;
    moved.event = window;
    moved.window = window;
    moved.x = 1;
    moved.y = 21;
    moved.width = static_cast<std::uint16_t>(size.width());
    moved.height = static_cast<std::uint16_t>(size.height());
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&moved));
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
  }

  xcb_connection_t *x = nullptr;
  xcb_window_t root = 0;
  xcb_window_t frame = 0;
};

// The frame is still being made when the window under the modal one moves:
// the modal window's inside is centred over the other's all the same.
TEST_F(KeepCentredX11Test, CentresTheInsideWhileTheFrameIsBeingMade) {
  QWidget under;
  under.setGeometry(100, 80, 700, 500);
  under.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&under, kPatienceMs));
  QDialog modal(&under);
  modal.setFixedSize(183, 100);
  vKeepCentred centred(&modal, &under);
  modal.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal, kPatienceMs));
  const auto window = static_cast<xcb_window_t>(modal.winId());

  FrameTiny(window, modal.size());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return modal.geometry().topLeft() == QPoint(1, 21); }, kPatienceMs))
      << "Qt did not see its new frame";
  ASSERT_LT(modal.frameGeometry().width(), modal.width())
      << "Qt sees a whole frame already";
  under.move(160, 120);
  const auto insideCentred = [&] {
    const QPoint offset =
        OnScreen(window) + QPoint(183 / 2, 100 / 2) - under.geometry().center();
    return std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3;
  };
  EXPECT_TRUE(QTest::qWaitFor(insideCentred, kPatienceMs))
      << "inside at " << OnScreen(window).x() << "," << OnScreen(window).y()
      << ", the other window's at " << under.geometry().x() << ","
      << under.geometry().y();
  xcb_destroy_window(x, frame);
  xcb_flush(x);
}

} // namespace
