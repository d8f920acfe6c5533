#ifndef V_VKEEPCENTRED_H
#define V_VKEEPCENTRED_H

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a modal window centred over another window for as long as this
// object lives: when it is shown, and whenever the window under it moves or
// changes its size, such as a frame that is still growing to its maximised
// size when the first notice of a run comes up. The modal window itself
// can still be moved by its user.
class vKeepCentred : public QObject {
public:
  vKeepCentred(QWidget *modal, QWidget *under);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Centre();

  QPointer<QWidget> modal;
  QPointer<QWidget> under;
  bool activated = false;
};

#endif
