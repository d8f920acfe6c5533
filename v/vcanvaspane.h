#ifndef V_VCANVASPANE_H
#define V_VCANVASPANE_H

#include "v/vcolor.h"
#include "v/vpane.h"

#include <QImage>

class QScrollBar;
class QWheelEvent;
class vCanvasArea;
class vMemoryDC;

// A drawing pane with a horizontal and a vertical scroll bar. The bars count
// in percent: each runs from 0 to 100, with a shown value (the thumb's size)
// and a top value (the thumb's position), both set with SetHScroll or
// SetVScroll. The pane reports the user's use of the bars, the mouse, paint
// requests and size changes through its virtual callbacks. A mouse wheel
// turned over the picture or over a bar counts as clicks on the bar's
// arrows: a vertical wheel moves up and down, Shift with it or a sideways
// wheel left and right, and over a bar the wheel moves that bar.
class vCanvasPane : public vPane {
public:
  vCanvasPane();
  ~vCanvasPane() override;

  // A click beside a thumb moves the bar's position by 10 (clamped to 0-100)
  // and reports it; so do the release of a dragged thumb and the bar's
  // requests to go to its start (0) or end (100).
  virtual void HPage(int shown, int top);
  virtual void VPage(int shown, int top);
  // A click on an arrow: step is -1 (left, up) or +1 (right, down).
  virtual void HScroll(int step);
  // The base moves the vertical position one further in the step's
  // direction, when that stays within 0-100.
  virtual void VScroll(int step);
  // Buttons: 1 left, 2 middle, 3 right.
  virtual void MouseDown(int x, int y, int button);
  virtual void MouseUp(int x, int y, int button);
  virtual void MouseMove(int x, int y, int button);
  // A paint request; the area has already been filled with the background.
  virtual void Redraw(int x, int y, int width, int height);
  virtual void Resize(int width, int height);

  void ShowHScroll(int on);
  void ShowVScroll(int on);
  // Calls with shown or top outside 0-100 are ignored.
  void SetHScroll(int shown, int top);
  void SetVScroll(int shown, int top);
  // The bar's shown and top values; the result says whether it is visible.
  int GetHScroll(int &shown, int &top) const;
  int GetVScroll(int &shown, int &top) const;

  void SetBackground(const vColor &color);
  vColor GetBackground() const { return background; }
  void Clear();
  // Copies the part of the canvas' rectangle (srcX, srcY, srcWidth x
  // srcHeight; 0 for the canvas' own size) that lies inside both the canvas
  // and the pane, with its top-left corner at (destX, destY), and shows it.
  void CopyFromMemoryDC(const vMemoryDC *dc, int destX, int destY, int srcX = 0,
                        int srcY = 0, int srcWidth = 0, int srcHeight = 0);
  // The same for a canvas that is being drawn, of which only the rows from
  // drawnFrom up to drawnTo are done: its other rows are shown white, as a
  // canvas cleared before it is drawn shows them, and are not read.
  void CopyDrawnRowsFromMemoryDC(const vMemoryDC *dc, int destX, int destY,
                                 int srcX, int srcY, int srcWidth,
                                 int srcHeight, int drawnFrom, int drawnTo);

  int GetWidth() const;
  int GetHeight() const;
  // What the pane's drawing area shows now.
  QImage ScreenImage() const { return screen; }
  QScrollBar *HorizontalBar() const { return hBar; }
  QScrollBar *VerticalBar() const { return vBar; }
  QWidget *DrawingArea() const;

private:
  friend class vCanvasArea;
  friend class vCanvasScrollBar;
  // The angle of one notch of a mouse wheel, in Qt's eighths of a degree.
  static constexpr int kWheelNotch = 120;
  struct Bar {
    bool visible = false;
    int shown = 100;
    int top = 0;
    // The part of a wheel turn not yet made into an arrow step.
    int wheelTurn = 0;
  };
  void ConnectBar(QScrollBar *bar, Bar &state, bool horizontal);
  void ApplyBar(QScrollBar *bar, const Bar &state);
  void ReportPage(bool horizontal, int top);
  void ReportArrow(bool horizontal, int step);
  // A wheel turned over a bar, or over the picture along one axis: the
  // same callbacks as the bar's arrows, one per step.
  void Wheel(bool horizontal, int delta);
  void AreaWheel(const QWheelEvent *event);
  void AreaResized(int width, int height);
  void AreaExposed(const QRect &rect);

  vCanvasArea *area;
  QScrollBar *hBar;
  QScrollBar *vBar;
  Bar hState;
  Bar vState;
  vColor background{255, 255, 255};
  QImage screen;
  bool painting = false;
  bool resizing = false;
};

#endif
