#include "v/vdialogcontrol.h"

#include "v/vdialogspinbox.h"
#include "v/vtext.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

namespace {

// The framework's sizes are in dialog units: a quarter of the average
// character width across, an eighth of the line height down.
int UnitsAcross(const QWidget *widget, int units) {
  return units * widget->fontMetrics().averageCharWidth() / 4;
}

int UnitsDown(const QWidget *widget, int units) {
  return units * widget->fontMetrics().height() / 8;
}

constexpr int kSliderRangeMax = 100;
constexpr int kSliderPageStep = 10;
constexpr int kSpinnerRangeMax = 32767;
constexpr int kSliderWidthUnits = 110;
constexpr int kSliderHeightUnits = 14;
constexpr int kSpinnerFieldUnits = 32;

// A label's natural size: its text, spaces included, inside its frame, or
// the width given in dialog units where that is wider. The units were
// chosen for narrower fonts, so a text is never made narrower than its
// starting text.
QSize LabelSize(QLabel *label, int widthUnits) {
  const int frame = 2 * label->frameWidth();
  const int width = std::max(UnitsAcross(label, widthUnits),
                             vTextWidth(label, label->text()) + frame);
  return {width, label->fontMetrics().height() + frame + 2};
}

// What the control shows: a text item its starting text, every other item
// its title.
QString Shown(const CommandObject &c) {
  if (c.cmdType == C_Text)
    return vTableText(static_cast<const char *>(c.itemList));
  return vTableText(c.title);
}

bool HasNoBorder(const CommandObject &c) {
  return (c.attrs & CA_NoBorder) != 0;
}

// Only controls that take input can be made insensitive; a text or a
// spacer looks the same either way.
bool TakesInput(CmdType kind) {
  return kind == C_Button || kind == C_CheckBox || kind == C_Slider ||
         kind == C_Spinner;
}

vDialogControl MakeFrame(const CommandObject &c, QWidget *window) {
  auto *frame = new QFrame(window);
  frame->setFrameStyle(HasNoBorder(c) ? QFrame::NoFrame
                                      : (QFrame::Box | QFrame::Sunken));
  return {frame, {}};
}

vDialogControl MakeButton(const CommandObject &c, QWidget *window,
                          const vDialogControl::Report &report) {
  const QString title = vTableText(c.title);
  auto *button = new QPushButton(title, window);
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button,
                   [report, id = c.cmdId, value = c.retVal] {
                     report(id, value, C_Button);
                   });
  const int padding = button->fontMetrics().averageCharWidth();
  return {button,
          {vTextWidth(button, title) + 2 * padding + 4,
           button->sizeHint().height()}};
}

vDialogControl MakeCheckBox(const CommandObject &c, QWidget *window,
                            const vDialogControl::Report &report) {
  auto *box = new QCheckBox(vTableText(c.title), window);
  box->setChecked(c.retVal != 0);
  QObject::connect(
      box, &QCheckBox::toggled, box,
      [report, id = c.cmdId](bool on) { report(id, on ? 1 : 0, C_CheckBox); });
  return {box, box->sizeHint()};
}

vDialogControl MakeSlider(const CommandObject &c, QWidget *window, int value,
                          const vDialogControl::Report &report) {
  auto *slider = new QSlider(Qt::Horizontal, window);
  slider->setRange(0, kSliderRangeMax);
  slider->setSingleStep(1);
  slider->setPageStep(kSliderPageStep);
  slider->setValue(value);
  QObject::connect(
      slider, &QSlider::valueChanged, slider,
      [report, id = c.cmdId](int changed) { report(id, changed, C_Slider); });
  return {slider,
          {UnitsAcross(slider, kSliderWidthUnits),
           std::max(UnitsDown(slider, kSliderHeightUnits),
                    slider->sizeHint().height())}};
}

vDialogControl MakeSpinner(const CommandObject &c, QWidget *window, int value,
                           const vDialogControl::Report &report) {
  auto *spinner = new vDialogSpinBox(
      [report, id = c.cmdId](int changed) { report(id, changed, C_Spinner); });
  spinner->setParent(window);
  spinner->setRange(0, kSpinnerRangeMax);
  spinner->setSingleStep(1);
  {
    const QSignalBlocker quiet(spinner);
    spinner->setValue(value);
  }
  // The size is that of the number field; the arrows come on top.
  const int field =
      UnitsAcross(spinner, c.size > 0 ? c.size : kSpinnerFieldUnits);
  const int arrows = spinner->sizeHint().width() -
                     vTextWidth(spinner, QString::number(kSpinnerRangeMax));
  return {spinner, {field + std::max(arrows, 0), spinner->sizeHint().height()}};
}

vDialogControl MakeText(const CommandObject &c, QWidget *window) {
  auto *text = new QLabel(Shown(c), window);
  text->setFrameStyle(HasNoBorder(c) ? QFrame::NoFrame
                                     : (QFrame::Panel | QFrame::Sunken));
  return {text, LabelSize(text, c.size)};
}

// A label, or a spacer made of a blank's spaces.
vDialogControl MakeLabel(const CommandObject &c, QWidget *window) {
  auto *label = new QLabel(vTableText(c.title), window);
  return {label, LabelSize(label, 0)};
}

vDialogControl MakeOfKind(const CommandObject &c, QWidget *window, int value,
                          const vDialogControl::Report &report) {
  switch (c.cmdType) {
  case C_Frame:
    return MakeFrame(c, window);
  case C_Button:
    return MakeButton(c, window, report);
  case C_CheckBox:
    return MakeCheckBox(c, window, report);
  case C_Slider:
    return MakeSlider(c, window, value, report);
  case C_Spinner:
    return MakeSpinner(c, window, value, report);
  case C_Text:
    return MakeText(c, window);
  default:
    return MakeLabel(c, window);
  }
}

} // namespace

vDialogControl vDialogControl::Make(const CommandObject &command,
                                    QWidget *window, int value,
                                    const Report &report) {
  vDialogControl made = MakeOfKind(command, window, value, report);
  QWidget *widget = made.widget;
  widget->setAccessibleName(Shown(command));
  if (command.tip) {
    widget->setToolTip(vTableText(command.tip));
    widget->setAccessibleDescription(vTableText(command.tip));
  }
  if (TakesInput(command.cmdType))
    widget->setEnabled(command.Sensitive != 0);
  if (command.attrs & CA_Hidden)
    widget->hide();
  return made;
}
