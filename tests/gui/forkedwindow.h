#ifndef TESTS_GUI_FORKEDWINDOW_H
#define TESTS_GUI_FORKEDWINDOW_H

#include <QSemaphore>
#include <QThreadPool>
#include <unistd.h>

// Forks a child of a test that holds a window, to drive the window there
// under limits. Qt paints large areas on the threads of its pool, of which a
// child inherits only the bookkeeping, and waits forever for a thread that
// cannot be started: so the pool is emptied before the fork, and the child's
// pool is given one thread of its own, started before any limit is set, that
// does all of the painting it is handed.
inline pid_t ForkWindow() {
  QThreadPool *pool = QThreadPool::globalInstance();
  pool->waitForDone();
  const pid_t child = fork();
  if (child != 0)
    return child;
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  QSemaphore started;
  pool->start([&started] { started.release(); });
  started.acquire();
  return child;
}

#endif
