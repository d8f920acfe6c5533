#include "v/vaccessiblepanel.h"

#include <QLabel>
#include <QWidget>

namespace {

// The dynamic property that marks a panel and holds its role.
constexpr char kRoleProperty[] = "vAccessibleRole";

// A label with nothing but spaces only sets the width of a gap, and a plain
// frame only draws lines around a group of items; neither is a control.
bool IsDecoration(const QWidget *widget) {
  if (widget->metaObject() == &QFrame::staticMetaObject)
    return true;
  const auto *label = qobject_cast<const QLabel *>(widget);
  return label && label->text().trimmed().isEmpty();
}

} // namespace

vAccessiblePanel::vAccessiblePanel(QWidget *panel, QAccessible::Role role)
    : QAccessibleWidget(panel, role) {}

void vAccessiblePanel::Expose(QWidget *panel, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(&vAccessiblePanel::Make);
    return true;
  }();
  (void)installed;
  panel->setProperty(kRoleProperty, static_cast<int>(role));
}

QAccessibleInterface *vAccessiblePanel::Make(const QString &, QObject *object) {
  if (!object || !object->isWidgetType())
    return nullptr;
  const QVariant role = object->property(kRoleProperty);
  if (!role.isValid())
    return nullptr;
  return new vAccessiblePanel(static_cast<QWidget *>(object),
                              static_cast<QAccessible::Role>(role.toInt()));
}

QList<QWidget *> vAccessiblePanel::Perceivable() const {
  QList<QWidget *> shown;
  for (QObject *child : widget()->children()) {
    auto *item = qobject_cast<QWidget *>(child);
    if (!item || item->isWindow() || !item->isVisibleTo(widget()) ||
        IsDecoration(item))
      continue;
    shown.append(item);
  }
  return shown;
}

int vAccessiblePanel::childCount() const {
  return static_cast<int>(Perceivable().size());
}

QAccessibleInterface *vAccessiblePanel::child(int index) const {
  const QList<QWidget *> shown = Perceivable();
  if (index < 0 || index >= shown.size())
    return nullptr;
  return QAccessible::queryAccessibleInterface(shown.at(index));
}

int vAccessiblePanel::indexOfChild(const QAccessibleInterface *child) const {
  if (!child)
    return -1;
  return static_cast<int>(
      Perceivable().indexOf(qobject_cast<QWidget *>(child->object())));
}
