/*
 * Shows the picture chosen by viewMode through a scroll offset kept in picture pixels, while the
 * scroll bars work in percent. Arrow clicks and thumb moves both end in ScrollView, which has
 * ScrollAxis limit the offset and set the thumb for each axis asked for, then copies the visible
 * part once. Resize starts the model afresh from the new view size. Mouse presses on the left and
 * right pictures record the points used for alignment.
 */
#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"

namespace {

constexpr int kStartSize = 400;
constexpr int kArrowStep = 8; // pixels per arrow click
constexpr int kPageStep = 50; // pixels per page move past the visible part

// The part of a length that the view shows, in percent. Before a picture is
// loaded the length is 0 and the whole of it counts as shown.
std::int32_t ShownPercent(std::int32_t view, std::int32_t length) {
  // Whole percent, rounded down: a view of 400 on a length of 1000 shows 40. A picture smaller
  // than the view gives more than 100, but UpdateScrollBars hides the bar then.
  return length > 0 ? view * 100 / length : 100;
}

} // namespace

TandemCanvasPane::TandemCanvasPane()
    : pen(0, 0, 0, 1, vSolid),
      leftCanvas(std::make_unique<LRMemoryDC>(kStartSize, kStartSize)),
      rightCanvas(std::make_unique<LRMemoryDC>(kStartSize, kStartSize)),
      anaglyphCanvas(std::make_unique<LRMemoryDC>(kStartSize, kStartSize)) {
  leftCanvas->Clear();
  rightCanvas->Clear();
  anaglyphCanvas->Clear();
  QWidget *area = DrawingArea();
  area->setAccessibleName(QStringLiteral("Picture"));
  area->setAccessibleDescription(QStringLiteral(
      "The picture on view. Click a feature in the left picture, then the "
      "same feature in the right one, to line the two up with Adjust in the "
      "Adjustments dialog"));
}

TandemCanvasPane::~TandemCanvasPane() {
  anaglyphCanvas.reset();
  rightCanvas.reset();
  leftCanvas.reset();
}

LRMemoryDC *TandemCanvasPane::ViewedCanvas() const {
  switch (viewMode) {
  case kViewLeft:
    return leftCanvas.get();
  case kViewRight:
    return rightCanvas.get();
  case kViewAnaglyph:
    return anaglyphCanvas.get();
  }
  return nullptr;
}

void TandemCanvasPane::ShowView() {
  if (LRMemoryDC *canvas = ViewedCanvas())
    CopyFromMemoryDC(canvas, 0, 0, scrollX, scrollY, viewWidth, viewHeight);
}

void TandemCanvasPane::ShowDrawnRows(const LRMemoryDC &canvas, int drawnFrom,
                                     int drawnTo) {
  CopyDrawnRowsFromMemoryDC(&canvas, 0, 0, scrollX, scrollY, viewWidth,
                            viewHeight, drawnFrom, drawnTo);
}

// Reads hShown and vShown, so they must be set first. A picture exactly as large as the view gets
// no bar.
void TandemCanvasPane::UpdateScrollBars() {
  if (imageWidth > viewWidth) {
    ShowHScroll(1);
    SetHScroll(hShown, 0);
  } else {
    ShowHScroll(0);
  }
  if (imageHeight > viewHeight) {
    ShowVScroll(1);
    SetVScroll(vShown, 0);
  } else {
    ShowVScroll(0);
  }
}

// Only scroll refers to the pane's field; the other members are copies taken now. Any value but
// kHorizontal means vertical, so a mask of both axes has to be split up first, as ScrollView does.
TandemCanvasPane::Axis TandemCanvasPane::AxisOf(int axis) {
  if (axis == kHorizontal)
    return {scrollX, imageWidth, viewWidth, hShown, true};
  return {scrollY, imageHeight, viewHeight, vShown, false};
}

void TandemCanvasPane::ScrollAxis(int axis, int step) {
  Axis a = AxisOf(axis);
  std::int32_t offset = a.scroll + step;
  if (offset < 0)
    offset = 0;
  // With length 1000, view 400 and offset 580, a step of 50 gives 630, which is cut to 600. The
  // thumb then goes to 60, and with 40 percent shown it ends at 100.
  if (offset > a.length - a.view)
    offset = a.length - a.view;
  a.scroll = offset;
  if (a.length <= 0)
    return;
  if (a.horizontal)
    SetHScroll(a.shown, offset * 100 / a.length);
  else
    SetVScroll(a.shown, offset * 100 / a.length);
}

void TandemCanvasPane::ScrollView(int axes, int step) {
  if (axes & kHorizontal)
    ScrollAxis(kHorizontal, step);
  if (axes & kVertical)
    ScrollAxis(kVertical, step);
  ShowView();
}

// Takes a thumb position in percent. With length 1000, view 400 and offset 100, the visible part
// ends at 10 + 40 = 50 percent: a top of 30 jumps to offset 300, while 70 only steps on to 150.
// Moves backward jump straight to the target.
void TandemCanvasPane::Page(int axis, int top) {
  Axis a = AxisOf(axis);
  if (a.length <= 0)
    return;
  const std::int32_t target = top * a.length / 100;
  if (target > a.scroll) {
    // Moving forward: a move that ends inside the visible part jumps there,
    // one beyond it steps a page.
    const std::int32_t pageEnd = a.scroll * 100 / a.length + a.shown;
    if (top >= pageEnd) {
      ScrollView(axis, kPageStep);
      return;
    }
  }
  // Stored without a limit; the step of 0 makes ScrollAxis cut it to the range, set the thumb and
  // redraw.
  a.scroll = target;
  ScrollView(axis, 0);
}

void TandemCanvasPane::HPage(int, int top) { Page(kHorizontal, top); }

void TandemCanvasPane::VPage(int, int top) { Page(kVertical, top); }

void TandemCanvasPane::HScroll(int step) {
  ScrollView(kHorizontal, kArrowStep * step);
}

void TandemCanvasPane::VScroll(int step) {
  ScrollView(kVertical, kArrowStep * step);
  vCanvasPane::VScroll(step);
}

void TandemCanvasPane::MouseDown(int x, int y, int) {
  // The points are pane coordinates without the scroll offset, so the two compare directly when
  // both clicks are made at the same offset. A press on the anaglyph records nothing.
  if (viewMode == kViewLeft)
    alignSettings.leftPoint = {x, y};
  else if (viewMode == kViewRight)
    alignSettings.rightPoint = {x, y};
}

void TandemCanvasPane::MouseUp(int x, int y, int button) {
  vCanvasPane::MouseUp(x, y, button);
}

void TandemCanvasPane::MouseMove(int x, int y, int button) {
  vCanvasPane::MouseMove(x, y, button);
}

// The damaged area is ignored and the whole visible part copied again.
void TandemCanvasPane::Redraw(int, int, int, int) { ShowView(); }

void TandemCanvasPane::Resize(int width, int height) {
  SetBackground(vColor(100, 100, 128));
  Clear();
  ShowView();
  viewWidth = width;
  viewHeight = height;
  // Back to the start, to agree with the thumbs that UpdateScrollBars puts at 0.
  scrollX = 0;
  scrollY = 0;
  hShown = ShownPercent(width, imageWidth);
  vShown = ShownPercent(height, imageHeight);
  UpdateScrollBars();
}
