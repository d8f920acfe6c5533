/*
 * Turns a menu table into a Qt menu bar in two steps: the constructor makes an empty bar, and
 * Attach fills it once the window that receives the commands is known. A chosen item travels from
 * its QAction to that window's WindowCommand, while the entries of the added window menu act on
 * the application's frame. Attach appends without clearing, so a second call would add every menu
 * again.
 */
#include "v/vmenupane.h"

#include "v/vapp.h"
#include "v/vframe.h"
#include "v/vwindow.h"

#include <QMdiArea>
#include <QMenuBar>

vMenuPane::vMenuPane(vMenu *menubar) : vPane(vPane::MenuBar), table(menubar) {
  auto *bar = new QMenuBar;
  // Keeps the bar a widget inside the window even on desktops that offer a global menu bar.
  bar->setNativeMenuBar(false);
  SetWidget(bar);
}

QMenuBar *vMenuPane::MenuBar() const {
  return static_cast<QMenuBar *>(Widget());
}

void vMenuPane::Attach(vWindow *window) {
  vPane::Attach(window);
  QMenuBar *bar = MenuBar();
  // A null table adds no menus of its own; the bar then holds just the window menu.
  for (vMenu *entry = table; entry && entry->label; ++entry) {
    QMenu *menu = bar->addMenu(QString::fromLocal8Bit(entry->label));
    menu->setEnabled(entry->sensitive != 0);
    for (vMenu *item = entry->SubMenu; item && item->label; ++item) {
      // The loop has already stopped at a null label, so a separator in the table needs some
      // label, even though it is not shown.
      if (item->menuId == M_Line) {
        menu->addSeparator();
        continue;
      }
      QAction *action = menu->addAction(QString::fromLocal8Bit(item->label));
      action->setEnabled(item->sensitive != 0);
      if (item->checked) {
        action->setCheckable(true);
        action->setChecked(true);
      }
      // The lambda keeps its own copy of the id, but only a plain pointer to the window, which
      // must therefore live as long as the bar can send commands.
      const ItemVal id = item->menuId;
      QObject::connect(action, &QAction::triggered, bar,
                       [window, id] { window->WindowCommand(id, 0, C_Menu); });
    }
  }

  QMenu *windowMenu = bar->addMenu(QStringLiteral("&Window"));
  // The frame is looked up when an entry is chosen, not when the menu is built, so the entry does
  // nothing if there is no frame by then.
  auto mdi = [] {
    return theApp && theApp->Frame() ? theApp->Frame() : nullptr;
  };
  QObject::connect(windowMenu->addAction(QStringLiteral("&Cascade")),
                   &QAction::triggered, bar, [mdi] {
                     if (vFrame *frame = mdi())
                       frame->MdiArea()->cascadeSubWindows();
                   });
  QObject::connect(windowMenu->addAction(QStringLiteral("&Tile")),
                   &QAction::triggered, bar, [mdi] {
                     if (vFrame *frame = mdi())
                       frame->MdiArea()->tileSubWindows();
                   });
  QObject::connect(windowMenu->addAction(QStringLiteral("&Arrange icons")),
                   &QAction::triggered, bar, [mdi] {
                     if (vFrame *frame = mdi())
                       frame->ArrangeIcons();
                   });
}
