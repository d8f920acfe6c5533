#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"

namespace {

constexpr int kStartSize = 400;
constexpr int kArrowStep = 8; // pixels per arrow click
constexpr int kPageStep = 50; // pixels per page move past the visible part

// The part of a length that the view shows, in percent. Before a picture is
// loaded the length is 0 and the whole of it counts as shown.
std::int32_t ShownPercent(std::int32_t view, std::int32_t length) {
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

void TandemCanvasPane::ScrollView(int axes, int step) {
  if (axes & 1) {
    std::int32_t x = scrollX + step;
    if (x < 0)
      x = 0;
    if (x > imageWidth - viewWidth)
      x = imageWidth - viewWidth;
    scrollX = x;
    if (imageWidth > 0)
      SetHScroll(hShown, x * 100 / imageWidth);
  }
  if (axes & 2) {
    std::int32_t y = scrollY + step;
    if (y < 0)
      y = 0;
    if (y > imageHeight - viewHeight)
      y = imageHeight - viewHeight;
    scrollY = y;
    if (imageHeight > 0)
      SetVScroll(vShown, y * 100 / imageHeight);
  }
  ShowView();
}

void TandemCanvasPane::HPage(int, int top) {
  if (imageWidth <= 0)
    return;
  const std::int32_t target = top * imageWidth / 100;
  if (target > scrollX) {
    // Moving right: a move that ends inside the visible part jumps there,
    // one beyond it steps a page.
    const std::int32_t pageEnd = scrollX * 100 / imageWidth + hShown;
    if (top < pageEnd) {
      scrollX = target;
      ScrollView(1, 0);
    } else {
      ScrollView(1, kPageStep);
    }
    return;
  }
  scrollX = target;
  ScrollView(1, 0);
}

void TandemCanvasPane::VPage(int, int top) {
  if (imageHeight <= 0)
    return;
  const std::int32_t target = top * imageHeight / 100;
  if (target > scrollY) {
    const std::int32_t pageEnd = scrollY * 100 / imageHeight + vShown;
    if (top < pageEnd) {
      scrollY = target;
      ScrollView(2, 0);
    } else {
      ScrollView(2, kPageStep);
    }
    return;
  }
  scrollY = target;
  ScrollView(2, 0);
}

void TandemCanvasPane::HScroll(int step) { ScrollView(1, kArrowStep * step); }

void TandemCanvasPane::VScroll(int step) {
  ScrollView(2, kArrowStep * step);
  vCanvasPane::VScroll(step);
}

void TandemCanvasPane::MouseDown(int x, int y, int) {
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

void TandemCanvasPane::Redraw(int, int, int, int) { ShowView(); }

void TandemCanvasPane::Resize(int width, int height) {
  SetBackground(vColor(100, 100, 128));
  Clear();
  ShowView();
  viewWidth = width;
  viewHeight = height;
  scrollX = 0;
  scrollY = 0;
  hShown = ShownPercent(width, imageWidth);
  vShown = ShownPercent(height, imageHeight);
  UpdateScrollBars();
}
