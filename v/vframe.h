#ifndef V_VFRAME_H
#define V_VFRAME_H

#include <QMainWindow>

class QMdiArea;
class QVBoxLayout;
class QWidget;

// The application's frame window: a multi-document area for the command
// windows, with the active window's menu bar and command bar along the top
// and its status bar along the bottom.
class vFrame : public QMainWindow {
public:
  explicit vFrame(const char *title);

  QMdiArea *MdiArea() const { return mdiArea; }
  void AddBars(QWidget *top, QWidget *bottom);
  void ArrangeIcons();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  QMdiArea *mdiArea;
  QVBoxLayout *topBars;
  QVBoxLayout *bottomBars;
};

#endif
