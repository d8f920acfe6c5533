#ifndef V_VACCESSIBLEPANEL_H
#define V_VACCESSIBLEPANEL_H

#include <QAccessibleWidget>

// How assistive technology sees a panel of controls, such as a command bar,
// a status bar or a dialog: with a role of its own, and without the items a
// user cannot perceive as controls: hidden items, spacers made only of
// spaces and the lines of frames.
class vAccessiblePanel : public QAccessibleWidget {
public:
  // Makes the panel show itself this way. Called before the panel is shown.
  static void Expose(QWidget *panel, QAccessible::Role role);

  int childCount() const override;
  QAccessibleInterface *child(int index) const override;
  int indexOfChild(const QAccessibleInterface *child) const override;

private:
  vAccessiblePanel(QWidget *panel, QAccessible::Role role);
  static QAccessibleInterface *Make(const QString &className, QObject *object);
  QList<QWidget *> Perceivable() const;
};

#endif
