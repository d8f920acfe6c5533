#include "v/vkeepcentred.h"

#include <QEvent>
#include <QWidget>

vKeepCentred::vKeepCentred(QWidget *modal, QWidget *under)
    : modal(modal), under(under) {
  modal->installEventFilter(this);
  if (under)
    under->installEventFilter(this);
}

bool vKeepCentred::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (watched == modal) {
    // The window manager may place a window as it sees fit when it maps it;
    // once mapped, the window is first activated, and is centred again
    // then, and only then, so that its user can still move it.
    const bool mapped = type == QEvent::WindowActivate && !activated;
    if (mapped)
      activated = true;
    if (type == QEvent::Show || type == QEvent::Resize || mapped)
      Centre();
  } else if (watched == under &&
             (type == QEvent::Move || type == QEvent::Resize)) {
    Centre();
  }
  return false;
}

void vKeepCentred::Centre() {
  if (!modal || !under || !modal->isVisible())
    return;
  // Both windows get the same frame from the window manager, so centring
  // the insides centres the frames. The insides are placed as they are: the
  // frame Qt reports around a window that is still being framed may be
  // anything, down to one pixel, and a move() places the frame.
  QRect inside = modal->geometry();
  inside.moveCenter(under->geometry().center());
  modal->setGeometry(inside);
}
