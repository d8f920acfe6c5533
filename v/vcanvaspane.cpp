#include "v/vcanvaspane.h"

#include "v/vaccessiblepanel.h"
#include "v/vmemorydc.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// How a canvas shows a row it has not drawn yet: in its background, white.
constexpr vPixel kUndrawn = vPackPixel(255, 255, 255);

} // namespace

// The drawing area: keeps what the pane shows and hands the widget's events
// to the pane.
class vCanvasArea : public QWidget {
public:
  explicit vCanvasArea(vCanvasPane *pane) : pane(pane) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

  // Set while a copy paints its own rectangle: no background fill, no Redraw.
  bool blitOnly = false;

protected:
  void paintEvent(QPaintEvent *event) override {
    if (!blitOnly)
      pane->AreaExposed(event->rect());
    QPainter painter(this);
    painter.drawImage(event->rect(), pane->screen, event->rect());
  }
  void resizeEvent(QResizeEvent *) override {
    pane->AreaResized(width(), height());
  }
  void mousePressEvent(QMouseEvent *event) override {
    pane->MouseDown(event->position().toPoint().x(),
                    event->position().toPoint().y(), Button(event));
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    pane->MouseUp(event->position().toPoint().x(),
                  event->position().toPoint().y(), Button(event));
  }
  void mouseMoveEvent(QMouseEvent *event) override {
    pane->MouseMove(event->position().toPoint().x(),
                    event->position().toPoint().y(), Button(event));
  }
  void wheelEvent(QWheelEvent *event) override {
    pane->AreaWheel(event);
    event->accept();
  }

private:
  static int Button(const QMouseEvent *event) {
    const Qt::MouseButtons buttons = event->button() != Qt::NoButton
                                         ? Qt::MouseButtons(event->button())
                                         : event->buttons();
    if (buttons & Qt::LeftButton)
      return 1;
    if (buttons & Qt::MiddleButton)
      return 2;
    if (buttons & Qt::RightButton)
      return 3;
    return 0;
  }

  vCanvasPane *pane;
};

// A scroll bar whose wheel steps go through the pane's scroll model, like
// its arrows, instead of moving the thumb on their own.
class vCanvasScrollBar : public QScrollBar {
public:
  vCanvasScrollBar(Qt::Orientation orientation, vCanvasPane *pane)
      : QScrollBar(orientation), pane(pane) {}

protected:
  void wheelEvent(QWheelEvent *event) override {
    const QPoint turn = event->angleDelta();
    pane->Wheel(orientation() == Qt::Horizontal,
                turn.y() != 0 ? turn.y() : turn.x());
    event->accept();
  }

private:
  vCanvasPane *pane;
};

vCanvasPane::vCanvasPane() : vPane(Canvas) {
  auto *box = new QWidget;
  auto *grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  area = new vCanvasArea(this);
  hBar = new vCanvasScrollBar(Qt::Horizontal, this);
  vBar = new vCanvasScrollBar(Qt::Vertical, this);
  grid->addWidget(area, 0, 0);
  grid->addWidget(vBar, 0, 1);
  grid->addWidget(hBar, 1, 0);
  hBar->hide();
  vBar->hide();
  // A screen reader tells the bars apart by their names.
  vAccessiblePanel::Expose(area, QAccessible::Graphic);
  hBar->setAccessibleName(QStringLiteral("Horizontal"));
  hBar->setAccessibleDescription(
      QStringLiteral("Scrolls the picture left and right"));
  vBar->setAccessibleName(QStringLiteral("Vertical"));
  vBar->setAccessibleDescription(
      QStringLiteral("Scrolls the picture up and down"));
  ApplyBar(hBar, hState);
  ApplyBar(vBar, vState);
  ConnectBar(hBar, hState, true);
  ConnectBar(vBar, vState, false);
  screen = QImage(1, 1, QImage::Format_RGB32);
  screen.fill(Qt::white);
  SetWidget(box);
}

vCanvasPane::~vCanvasPane() = default;

QWidget *vCanvasPane::DrawingArea() const { return area; }

void vCanvasPane::ConnectBar(QScrollBar *bar, Bar &state, bool horizontal) {
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                   [this, bar, &state, horizontal](int action) {
                     switch (action) {
                     case QAbstractSlider::SliderSingleStepAdd:
                       ReportArrow(horizontal, 1);
                       break;
                     case QAbstractSlider::SliderSingleStepSub:
                       ReportArrow(horizontal, -1);
                       break;
                     case QAbstractSlider::SliderPageStepAdd:
                       ReportPage(horizontal, std::min(state.top + 10, 100));
                       break;
                     case QAbstractSlider::SliderPageStepSub:
                       ReportPage(horizontal, std::max(state.top - 10, 0));
                       break;
                     case QAbstractSlider::SliderToMinimum:
                       ReportPage(horizontal, 0);
                       break;
                     case QAbstractSlider::SliderToMaximum:
                       ReportPage(horizontal, 100);
                       break;
                     default:
                       // Dragging reports nothing until the thumb is released.
                       return;
                     }
                     // The bar shows the position the callbacks left, not Qt's
                     // own step.
                     bar->setSliderPosition(
                         std::min(state.top, bar->maximum()));
                   });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                   [this, bar, &state, horizontal] {
                     ReportPage(horizontal, bar->sliderPosition());
                     ApplyBar(bar, state);
                   });
  // Any other move of the thumb, such as the bar's "Scroll here", counts as
  // the thumb let go at its new place, so that the picture follows it.
  QObject::connect(bar, &QAbstractSlider::valueChanged, bar,
                   [this, bar, &state, horizontal](int value) {
                     if (bar->isSliderDown() ||
                         value == std::min(state.top, bar->maximum()))
                       return;
                     ReportPage(horizontal, value);
                     ApplyBar(bar, state);
                   });
}

void vCanvasPane::ReportPage(bool horizontal, int top) {
  Bar &state = horizontal ? hState : vState;
  state.top = top;
  if (horizontal)
    HPage(state.shown, top);
  else
    VPage(state.shown, top);
}

void vCanvasPane::ReportArrow(bool horizontal, int step) {
  if (horizontal)
    HScroll(step);
  else
    VScroll(step);
}

void vCanvasPane::Wheel(bool horizontal, int delta) {
  Bar &state = horizontal ? hState : vState;
  if (!state.visible) {
    state.wheelTurn = 0;
    return;
  }
  // One notch of the wheel is a turn of 120 and, as everywhere on the
  // desktop, as many arrow steps as the wheel setting's lines. Finer turns
  // add up until they make a whole step.
  const int linesPerNotch = std::max(QApplication::wheelScrollLines(), 1);
  state.wheelTurn += delta * linesPerNotch;
  const int steps = state.wheelTurn / kWheelNotch;
  state.wheelTurn -= steps * kWheelNotch;
  // Turning the wheel away from the user moves up or left.
  for (int i = 0; i < std::abs(steps); ++i)
    ReportArrow(horizontal, steps > 0 ? -1 : 1);
}

void vCanvasPane::AreaWheel(const QWheelEvent *event) {
  const QPoint turn = event->angleDelta();
  if ((event->modifiers() & Qt::ShiftModifier) && turn.x() == 0) {
    Wheel(true, turn.y());
    return;
  }
  if (turn.x() != 0)
    Wheel(true, turn.x());
  if (turn.y() != 0)
    Wheel(false, turn.y());
}

void vCanvasPane::ApplyBar(QScrollBar *bar, const Bar &state) {
  const QSignalBlocker blocker(bar);
  // The thumb's size is shown percent of the bar; its position is top.
  bar->setRange(0, std::max(0, 100 - state.shown));
  bar->setPageStep(std::max(state.shown, 1));
  bar->setSingleStep(1);
  bar->setValue(std::min(state.top, bar->maximum()));
}

void vCanvasPane::HPage(int, int) {}
void vCanvasPane::VPage(int, int) {}
void vCanvasPane::HScroll(int) {}

void vCanvasPane::VScroll(int step) {
  const int top = vState.top + (step > 0 ? 1 : step < 0 ? -1 : 0);
  if (top < 0 || top > 100)
    return;
  SetVScroll(vState.shown, top);
}

void vCanvasPane::MouseDown(int, int, int) {}
void vCanvasPane::MouseUp(int, int, int) {}
void vCanvasPane::MouseMove(int, int, int) {}
void vCanvasPane::Redraw(int, int, int, int) {}
void vCanvasPane::Resize(int, int) {}

void vCanvasPane::ShowHScroll(int on) {
  hState.visible = on != 0;
  hBar->setVisible(hState.visible);
}

void vCanvasPane::ShowVScroll(int on) {
  vState.visible = on != 0;
  vBar->setVisible(vState.visible);
}

void vCanvasPane::SetHScroll(int shown, int top) {
  if (shown < 0 || shown > 100 || top < 0 || top > 100)
    return;
  hState.shown = shown;
  hState.top = top;
  ApplyBar(hBar, hState);
}

void vCanvasPane::SetVScroll(int shown, int top) {
  if (shown < 0 || shown > 100 || top < 0 || top > 100)
    return;
  vState.shown = shown;
  vState.top = top;
  ApplyBar(vBar, vState);
}

int vCanvasPane::GetHScroll(int &shown, int &top) const {
  shown = hState.shown;
  top = hState.top;
  return hState.visible;
}

int vCanvasPane::GetVScroll(int &shown, int &top) const {
  shown = vState.shown;
  top = vState.top;
  return vState.visible;
}

void vCanvasPane::SetBackground(const vColor &color) { background = color; }

void vCanvasPane::Clear() {
  screen.fill(QColor(background.r(), background.g(), background.b()));
  if (painting)
    return;
  if (resizing)
    area->update();
  else
    area->repaint();
}

int vCanvasPane::GetWidth() const { return area->width(); }
int vCanvasPane::GetHeight() const { return area->height(); }

void vCanvasPane::CopyFromMemoryDC(const vMemoryDC *dc, int destX, int destY,
                                   int srcX, int srcY, int srcWidth,
                                   int srcHeight) {
  if (dc)
    CopyDrawnRowsFromMemoryDC(dc, destX, destY, srcX, srcY, srcWidth, srcHeight,
                              0, dc->Height());
}

void vCanvasPane::CopyDrawnRowsFromMemoryDC(const vMemoryDC *dc, int destX,
                                            int destY, int srcX, int srcY,
                                            int srcWidth, int srcHeight,
                                            int drawnFrom, int drawnTo) {
  if (!dc || !dc->HasStore())
    return;
  // 64-bit arithmetic: offsets and sizes come from callers unchecked.
  const long long width = srcWidth > 0 ? srcWidth : dc->Width();
  const long long height = srcHeight > 0 ? srcHeight : dc->Height();
  // The source rectangle, clipped to the canvas...
  long long x0 = std::max<long long>(srcX, 0);
  long long y0 = std::max<long long>(srcY, 0);
  long long x1 = std::min<long long>(srcX + width, dc->Width());
  long long y1 = std::min<long long>(srcY + height, dc->Height());
  // ...and to the pane, where it lands shifted by (destX - srcX, destY - srcY).
  const long long shiftX = static_cast<long long>(destX) - srcX;
  const long long shiftY = static_cast<long long>(destY) - srcY;
  x0 = std::max(x0, -shiftX);
  y0 = std::max(y0, -shiftY);
  x1 = std::min(x1, screen.width() - shiftX);
  y1 = std::min(y1, screen.height() - shiftY);
  if (x0 >= x1 || y0 >= y1)
    return;

  const std::size_t count = static_cast<std::size_t>(x1 - x0);
  for (long long y = y0; y < y1; ++y) {
    auto *to = reinterpret_cast<vPixel *>(
                   screen.scanLine(static_cast<int>(y + shiftY))) +
               (x0 + shiftX);
    if (y >= drawnFrom && y < drawnTo)
      std::memcpy(to, dc->Row(static_cast<int>(y)) + x0,
                  count * sizeof(vPixel));
    else
      std::fill_n(to, count, kUndrawn);
  }
  if (painting)
    return;
  const QRect changed(static_cast<int>(x0 + shiftX),
                      static_cast<int>(y0 + shiftY), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0));
  if (resizing) {
    area->update(changed);
    return;
  }
  // Shown at once: a load or a build shows its rows while it runs, without
  // the event loop.
  area->blitOnly = true;
  area->repaint(changed);
  area->blitOnly = false;
}

void vCanvasPane::AreaResized(int width, int height) {
  QImage resized(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  resized.fill(QColor(background.r(), background.g(), background.b()));
  screen = resized;
  // A widget that paints at once while its window is being resized leaves
  // pictures of the old window in the frame's area; during the resize the
  // screen is only asked to catch up.
  const bool outerResize = std::exchange(resizing, true);
  Resize(width, height);
  resizing = outerResize;
  area->update();
}

void vCanvasPane::AreaExposed(const QRect &rect) {
  painting = true;
  {
    QPainter painter(&screen);
    painter.fillRect(rect,
                     QColor(background.r(), background.g(), background.b()));
  }
  Redraw(rect.x(), rect.y(), rect.width(), rect.height());
  painting = false;
}
