#ifndef VIEW_TANDEMCANVASPANE_H
#define VIEW_TANDEMCANVASPANE_H

#include "anaglyph/anaglyphcomposer.h"
#include "image/bandwork.h"
#include "image/lrmemorydc.h"
#include "image/outcome.h"
#include "image/tgaheader.h"
#include "v/vcanvaspane.h"
#include "v/vpen.h"
#include "view/progressthrottle.h"
#include "view/viewmode.h"

#include <cstdint>
#include <memory>

// The drawing pane of the main window. It holds the image set (the left, the
// right and the anaglyph picture with their headers) and shows one of them,
// one screen pixel per picture pixel, from a scroll offset shared by all
// three. Its scroll bars count in percent of the picture size.
class TandemCanvasPane : public vCanvasPane {
public:
  TandemCanvasPane();
  ~TandemCanvasPane() override;

  void HPage(int shown, int top) override;
  void VPage(int shown, int top) override;
  void HScroll(int step) override;
  void VScroll(int step) override;
  void MouseDown(int x, int y, int button) override;
  void MouseUp(int x, int y, int button) override;
  void MouseMove(int x, int y, int button) override;
  void Redraw(int x, int y, int width, int height) override;
  void Resize(int width, int height) override;

  // Copies the visible part of the picture named by viewMode to the pane.
  void ShowView();
  // Shows a bar, with its thumb at 0, for each side the picture exceeds the
  // view on; hides the others.
  void UpdateScrollBars();
  // axes: 1 horizontal, 2 vertical; step in picture pixels.
  void ScrollView(int axes, int step);

  // The operations give the code of their Outcome (image/outcome.h): 0 for
  // success, else the code of the failure in the operation's rows.
  // Reads a TGA file into the picture named by viewMode (left or right).
  int LoadTGA(const char *path);
  // Builds the anaglyph.
  int Make3D();
  int MakeColored3D();
  // Writes the anaglyph, cropped to the overlap of the shifted pictures.
  int SaveTGA(const char *path);

  // The image set.
  TgaHeader header;
  TgaHeader leftHeader;
  TgaHeader rightHeader;
  std::int32_t imageWidth = 0;
  std::int32_t imageHeight = 0;
  // The view and scroll model.
  std::int32_t viewHeight = 400;
  std::int32_t viewWidth = 400;
  std::int32_t scrollY = 0;
  std::int32_t vShown = 0;
  std::int32_t scrollX = 0;
  std::int32_t hShown = 0;
  vPen pen;
  ViewMode viewMode = kViewLeft;
  std::unique_ptr<LRMemoryDC> leftCanvas;
  std::unique_ptr<LRMemoryDC> rightCanvas;
  std::unique_ptr<LRMemoryDC> anaglyphCanvas;

  // How the load, the build and the save share their rows out among
  // threads, and how often the load and the build show the rows done.
  BandWork work;
  ProgressPace progressPace;

private:
  static constexpr int kHorizontal = 1;
  static constexpr int kVertical = 2;
  // One axis of the scroll model, as references into the pane's fields.
  struct Axis {
    std::int32_t &scroll;
    std::int32_t length;
    std::int32_t view;
    std::int32_t shown;
    bool horizontal;
  };
  Axis AxisOf(int axis);
  void ScrollAxis(int axis, int step);
  void Page(int axis, int top);

  // Builds the anaglyph row by row with one of the two kinds of row.
  int Compose(AnaglyphComposer::RowFunction composeRow);
  LRMemoryDC *ViewedCanvas() const;
  // Shows `canvas` as ShowView does while only its rows from drawnFrom up
  // to drawnTo are drawn; the others show white.
  void ShowDrawnRows(const LRMemoryDC &canvas, int drawnFrom, int drawnTo);
};

#endif
