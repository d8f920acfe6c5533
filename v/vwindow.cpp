/*
 * Builds a child window for the frame's MDI area and routes its events back to the vWindow. The
 * constructor makes a content widget and two hidden bar strips, AddPane puts a pane's widget into
 * one of the three, and ShowWindow sizes and shows the result. Closing takes two passes: the event
 * filter refuses a close and asks the application, and CloseWin then sets closed so that its own
 * close goes through. The same flag keeps the bars hidden from then on.
 */
#include "v/vwindow.h"

#include "v/vapp.h"
#include "v/vframe.h"
#include "v/vpane.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

// Routes the child window's close box and the keys nobody else took to the
// vWindow.
class vWindowEvents : public QObject {
public:
  vWindowEvents(vWindow *window, QObject *parent)
      : QObject(parent), window(window) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Close && watched == window->subWindow &&
        !window->closed) {
      // The application decides; its CloseAppWin closes the window for good.
      event->ignore();
      if (theApp)
        theApp->CloseAppWin(window);
      return true;
    }
    // Qt hands a key press that a child widget ignores to its parent, so the panes' unused keys
    // arrive here at the content widget. The key code and modifiers go on as Qt's own numbers.
    if (event->type() == QEvent::KeyPress && watched == window->content) {
      auto *key = static_cast<QKeyEvent *>(event);
      window->KeyIn(static_cast<vKey>(key->key()),
                    static_cast<unsigned int>(key->modifiers()));
      return true;
    }
    return false;
  }

private:
  // Not owned. The filter is a child of the sub-window, which ~vWindow deletes, so it does not
  // outlive the window it points to.
  vWindow *window;
};

namespace {

// The inside of a window. Its natural size is the size the window opens
// with, which is what the frame's cascade gives it back.
class vWindowContent : public QWidget {
public:
  explicit vWindowContent(QSize opening) : opening(opening) {}
  QSize sizeHint() const override { return opening; }

private:
  QSize opening;
};

} // namespace

vWindow::vWindow(const char *name, int width, int height)
    : windowName(name ? name : ""), initialWidth(width), initialHeight(height) {
  content = new vWindowContent(QSize(width, height));
  content->setFocusPolicy(Qt::StrongFocus);
  contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);

  auto makeStrip = [] {
    auto *strip = new QWidget;
    auto *layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip->hide();
    return strip;
  };
  topBars = makeStrip();
  bottomBars = makeStrip();

  subWindow = new QMdiSubWindow;
  subWindow->setWidget(content);
  // A close only hides the child; ~vWindow deletes it.
  subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  subWindow->setWindowTitle(QString::fromLocal8Bit(windowName.c_str()));
  auto *events = new vWindowEvents(this, subWindow);
  subWindow->installEventFilter(events);
  content->installEventFilter(events);

  if (theApp && theApp->Frame()) {
    vFrame *frame = theApp->Frame();
    frame->AddBars(topBars, bottomBars);
    frame->MdiArea()->addSubWindow(subWindow);
    QObject::connect(frame->MdiArea(), &QMdiArea::subWindowActivated, subWindow,
                     [this](QMdiSubWindow *active) {
                       // Qt reports null when the active child is merely deactivated; the bars
                       // then stay as they are.
                       if (active)
                         ShowBars(active == subWindow);
                     });
  }
}

vWindow::~vWindow() {
  // This takes the content, the pane widgets laid out in it and the event filter along. A strip
  // that the frame deleted first has left its QPointer null, and deleting null does nothing.
  delete subWindow;
  delete topBars;
  delete bottomBars;
}

void vWindow::KeyIn(vKey key, unsigned int shift) {
  if (theApp)
    theApp->KeyIn(this, key, shift);
}

void vWindow::WindowCommand(ItemVal id, ItemVal val, CmdType cType) {
  if (theApp)
    theApp->AppCommand(this, id, val, cType);
}

void vWindow::AddPane(vPane *pane) {
  // Refused before it is stored or attached. For the others, the layout below gives the widget a
  // new parent, which deletes it with the window.
  if (!pane || !pane->Widget())
    return;
  panes.push_back(pane);
  pane->Attach(this);
  switch (pane->Kind()) {
  case vPane::MenuBar:
  case vPane::CommandBar:
    topBars->layout()->addWidget(pane->Widget());
    break;
  case vPane::StatusBar:
    bottomBars->layout()->addWidget(pane->Widget());
    break;
  case vPane::Canvas:
    contentLayout->addWidget(pane->Widget(), 1);
    break;
  }
}

void vWindow::SetString(ItemVal id, const char *str) {
  for (vPane *pane : panes)
    if (pane->SetItemString(id, str))
      return;
}

void vWindow::ShowWindow() {
  if (shown || closed || !subWindow)
    return;
  shown = true;
  // The size asked for is the inside of the window; the frame and caption
  // come on top of it.
  content->resize(initialWidth, initialHeight);
  // Measures what the child adds around its content: if it comes out 408 by 330 around 400 by 300,
  // the decoration is 8 by 30, and that is added to the size asked for.
  subWindow->adjustSize();
  const QSize decoration = subWindow->size() - content->size();
  subWindow->resize(QSize(initialWidth, initialHeight) + decoration);
  subWindow->show();
  ShowBars(true);
  if (theApp && theApp->Frame())
    theApp->Frame()->MdiArea()->setActiveSubWindow(subWindow);
}

void *vWindow::winHandle() const { return subWindow.data(); }

void vWindow::CloseWin() {
  if (closed)
    return;
  // Must come before close(), or the event filter would ignore the event and ask the application
  // again.
  closed = true;
  ShowBars(false);
  if (subWindow)
    subWindow->close();
}

void vWindow::ShowBars(bool active) {
  if (topBars)
    topBars->setVisible(active && !closed);
  if (bottomBars)
    bottomBars->setVisible(active && !closed);
}

QWidget *DialogOwner(vWindow *window) {
  if (window && window->SubWindow())
    return window->SubWindow();
  return theApp ? theApp->Frame() : nullptr;
}
