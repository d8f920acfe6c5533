#ifndef V_VDIALOGSPINBOX_H
#define V_VDIALOGSPINBOX_H

#include <QSpinBox>
#include <functional>

// A spin box whose arrows always work and report, also at the ends of its
// range where the value cannot change.
class vDialogSpinBox : public QSpinBox {
public:
  explicit vDialogSpinBox(std::function<void(int)> report);

  void stepBy(int steps) override;

protected:
  StepEnabled stepEnabled() const override;

private:
  std::function<void(int)> report;
  bool stepping = false;
};

#endif
