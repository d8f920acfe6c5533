#include "v/vcanvaspane.h"

#include "v/vmemorydc.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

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

vCanvasPane::vCanvasPane() : vPane(Canvas) {
  auto *box = new QWidget;
  auto *grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  area = new vCanvasArea(this);
  hBar = new QScrollBar(Qt::Horizontal);
  vBar = new QScrollBar(Qt::Vertical);
  grid->addWidget(area, 0, 0);
  grid->addWidget(vBar, 0, 1);
  grid->addWidget(hBar, 1, 0);
  hBar->hide();
  vBar->hide();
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
                     auto page = [&](int top) {
                       state.top = top;
                       if (horizontal)
                         HPage(state.shown, top);
                       else
                         VPage(state.shown, top);
                     };
                     auto arrow = [&](int step) {
                       if (horizontal)
                         HScroll(step);
                       else
                         VScroll(step);
                     };
                     switch (action) {
                     case QAbstractSlider::SliderSingleStepAdd:
                       arrow(1);
                       break;
                     case QAbstractSlider::SliderSingleStepSub:
                       arrow(-1);
                       break;
                     case QAbstractSlider::SliderPageStepAdd:
                       page(std::min(state.top + 10, 100));
                       break;
                     case QAbstractSlider::SliderPageStepSub:
                       page(std::max(state.top - 10, 0));
                       break;
                     case QAbstractSlider::SliderToMinimum:
                       page(0);
                       break;
                     case QAbstractSlider::SliderToMaximum:
                       page(100);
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
                     state.top = bar->sliderPosition();
                     if (horizontal)
                       HPage(state.shown, state.top);
                     else
                       VPage(state.shown, state.top);
                     ApplyBar(bar, state);
                   });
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
  if (!painting)
    area->repaint();
}

int vCanvasPane::GetWidth() const { return area->width(); }
int vCanvasPane::GetHeight() const { return area->height(); }

void vCanvasPane::CopyFromMemoryDC(const vMemoryDC *dc, int destX, int destY,
                                   int srcX, int srcY, int srcWidth,
                                   int srcHeight) {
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

  const std::size_t rowBytes =
      static_cast<std::size_t>(x1 - x0) * sizeof(vPixel);
  for (long long y = y0; y < y1; ++y) {
    const vPixel *from = dc->Row(static_cast<int>(y)) + x0;
    uchar *to = screen.scanLine(static_cast<int>(y + shiftY)) +
                (x0 + shiftX) * sizeof(vPixel);
    std::memcpy(to, from, rowBytes);
  }
  if (painting)
    return;
  const QRect changed(static_cast<int>(x0 + shiftX),
                      static_cast<int>(y0 + shiftY), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0));
  area->blitOnly = true;
  area->repaint(changed);
  area->blitOnly = false;
}

void vCanvasPane::AreaResized(int width, int height) {
  QImage resized(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  resized.fill(QColor(background.r(), background.g(), background.b()));
  screen = resized;
  Resize(width, height);
  // What Resize drew may have been painted at once, which takes the resize's
  // own paint away; the next paint must come with the new size.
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
