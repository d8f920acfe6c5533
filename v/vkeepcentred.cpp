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
  // Until the window manager has framed the modal window, a move places its
  // inside; it will get a frame like the one of the window under it, so
  // centring the insides centres the frames.
  const bool framed = modal->frameGeometry() != modal->geometry();
  QRect place = framed ? modal->frameGeometry() : modal->geometry();
  place.moveCenter(framed ? under->frameGeometry().center()
                          : under->geometry().center());
  modal->move(place.topLeft());
}
