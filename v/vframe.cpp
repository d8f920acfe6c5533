#include "v/vframe.h"

#include "v/vapp.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

vFrame::vFrame(const char *title) {
  setWindowTitle(QString::fromLocal8Bit(title));
  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  topBars = new QVBoxLayout;
  bottomBars = new QVBoxLayout;
  mdiArea = new QMdiArea(central);
  layout->addLayout(topBars);
  layout->addWidget(mdiArea, 1);
  layout->addLayout(bottomBars);
  setCentralWidget(central);
}

void vFrame::AddBars(QWidget *top, QWidget *bottom) {
  if (top)
    topBars->addWidget(top);
  if (bottom)
    bottomBars->addWidget(bottom);
}

void vFrame::ArrangeIcons() {
  // Minimised windows are lined up along the bottom edge, left to right.
  int x = 0;
  const int bottom = mdiArea->viewport()->height();
  for (QMdiSubWindow *sub : mdiArea->subWindowList()) {
    if (!sub->isMinimized())
      continue;
    sub->move(x, bottom - sub->height());
    x += sub->width();
  }
}

void vFrame::closeEvent(QCloseEvent *event) {
  // The frame's close box ends the program the way "Exit" does: every window
  // is closed through the application first.
  event->accept();
  if (theApp)
    theApp->Exit();
}
