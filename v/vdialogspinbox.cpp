/*
 * Reports once for each stepBy call: the valueChanged handler is muted while stepping, and stepBy
 * then reports the value itself, changed or not.
 */
#include "v/vdialogspinbox.h"

vDialogSpinBox::vDialogSpinBox(std::function<void(int)> report)
    : report(std::move(report)) {
  connect(this, &QSpinBox::valueChanged, this, [this](int value) {
    if (!stepping)
      this->report(value);
  });
}

void vDialogSpinBox::stepBy(int steps) {
  stepping = true;
  QSpinBox::stepBy(steps);
  stepping = false;
  report(value());
}

QAbstractSpinBox::StepEnabled vDialogSpinBox::stepEnabled() const {
  return StepUpEnabled | StepDownEnabled;
}
