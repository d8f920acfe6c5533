#include "v/vdialog.h"

#include "v/vapp.h"
#include "v/vdialoglayout.h"
#include "v/vdialogspinbox.h"
#include "v/vframe.h"
#include "v/vtext.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <vector>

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

bool StandsLeftOfAnother(const CommandObject *commands, ItemVal id) {
  for (const CommandObject *c = commands; c->cmdType != C_EndOfList; ++c) {
    if (c->cRightOf == id)
      return true;
  }
  return false;
}

} // namespace

// The dialog window belongs to the application's frame, so it stays above
// it whichever window is active.
vDialog::vDialog(vWindow *, int, const char *title)
    : title(title ? title : "") {}

vDialog::~vDialog() { delete window; }

void vDialog::DialogCommand(ItemVal id, ItemVal, CmdType) {
  if (id == M_OK)
    CloseDialog();
}

void vDialog::DialogDisplayed() {}

void vDialog::AddDialogCmds(CommandObject *table) {
  commands = table;
  keptValues.clear();
  for (CommandObject *c = commands; c && c->cmdType != C_EndOfList; ++c) {
    if (c->cmdType == C_Slider || c->cmdType == C_Spinner)
      keptValues[c->cmdId] = c->retVal;
  }
}

void vDialog::ShowDialog(const char *) {
  if (IsDisplayed())
    return;
  QWidget *owner = theApp ? theApp->Frame() : nullptr;
  window = new QDialog(owner);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setModal(false);
  window->setWindowTitle(vTableText(title.c_str()));
  // Escape hides a dialog without closing it; it goes all the same, since
  // the next showing makes a new window.
  QObject::connect(window, &QDialog::finished, window, &QObject::deleteLater);
  BuildControls();
  // Placed before it is mapped, the window manager puts the dialog's frame,
  // not its inside, at the position asked for.
  DialogDisplayed();
  window->show();
}

void vDialog::CloseDialog() {
  if (window)
    window->close();
}

int vDialog::IsDisplayed() const { return window && window->isVisible(); }

void vDialog::SetDialogPosition(int left, int top) {
  if (!window)
    return;
  QPoint corner(left, top);
  if (theApp && theApp->Frame())
    corner = theApp->Frame()->MdiArea()->mapToGlobal(corner);
  window->move(corner);
}

void vDialog::SetString(ItemVal id, const char *str) {
  const QString text = vTableText(str);
  QWidget *item = Item(id);
  if (auto *label = qobject_cast<QLabel *>(item))
    label->setText(text);
  else if (auto *button = qobject_cast<QAbstractButton *>(item))
    button->setText(text);
  else
    return;
  item->setAccessibleName(text);
}

void vDialog::SetValue(ItemVal id, ItemVal val, ItemSetType setType) {
  const CommandObject *command = Command(id);
  if (!command)
    return;
  if (setType == Value && keptValues.count(id))
    keptValues[id] = val;
  QWidget *item = Item(id);
  if (!item)
    return;
  const QSignalBlocker quiet(item);
  switch (setType) {
  case Checked:
  case Value:
    if (auto *box = qobject_cast<QCheckBox *>(item))
      box->setChecked(val != 0);
    else if (auto *slider = qobject_cast<QSlider *>(item))
      slider->setValue(val);
    else if (auto *spinner = qobject_cast<QSpinBox *>(item))
      spinner->setValue(val);
    break;
  case Sensitive:
    item->setEnabled(val != 0);
    break;
  case Hidden:
    item->setVisible(val == 0);
    break;
  }
}

int vDialog::GetValue(ItemVal id) const {
  QWidget *item = Item(id);
  if (auto *box = qobject_cast<QCheckBox *>(item))
    return box->isChecked() ? 1 : 0;
  auto kept = keptValues.find(id);
  if (kept != keptValues.end())
    return kept->second;
  const CommandObject *command = Command(id);
  return command ? command->retVal : 0;
}

QWidget *vDialog::Item(ItemVal id) const {
  auto it = items.find(id);
  return it == items.end() ? nullptr : it->second.data();
}

const CommandObject *vDialog::Command(ItemVal id) const {
  for (const CommandObject *c = commands; c && c->cmdType != C_EndOfList; ++c) {
    if (c->cmdId == id)
      return c;
  }
  return nullptr;
}

void vDialog::Report(ItemVal id, ItemVal val, CmdType cType) {
  if (keptValues.count(id))
    keptValues[id] = val;
  DialogCommand(id, val, cType);
}

// A text set later can be longer than the one it was sized for. Where
// nothing stands to its right, a text in a frame may use the frame's width,
// so it is cut only at the frame's border; the layout does not change.
void vDialog::WidenTexts(std::vector<vItemBox> &boxes) const {
  std::map<ItemVal, size_t> indexOf;
  for (size_t i = 0; commands[i].cmdType != C_EndOfList; ++i)
    indexOf.emplace(commands[i].cmdId, i);
  const vDialogSpacing spacing;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const CommandObject &c = commands[i];
    if (c.cmdType != C_Text || StandsLeftOfAnother(commands, c.cmdId))
      continue;
    auto frame = indexOf.find(c.cFrame);
    if (c.cFrame == 0 || frame == indexOf.end())
      continue;
    const CommandObject &f = commands[frame->second];
    const int padding = (f.attrs & CA_NoBorder) ? spacing.borderlessPadding
                                                : spacing.framePadding;
    const int innerRight = boxes[frame->second].Right() - padding;
    boxes[i].width = std::max(boxes[i].width, innerRight - boxes[i].x);
  }
}

void vDialog::BuildControls() {
  items.clear();
  if (!commands)
    return;
  std::vector<QWidget *> controls;
  std::vector<vItemBox> natural;
  for (CommandObject *c = commands; c->cmdType != C_EndOfList; ++c) {
    const QString title = vTableText(c->title);
    // A text item shows its starting text; every other item its title.
    const QString shown =
        c->cmdType == C_Text
            ? vTableText(static_cast<const char *>(c->itemList))
            : title;
    const ItemVal id = c->cmdId;
    const bool noBorder = (c->attrs & CA_NoBorder) != 0;
    QWidget *control = nullptr;
    QSize size;
    switch (c->cmdType) {
    case C_Frame: {
      auto *frame = new QFrame(window);
      frame->setFrameStyle(noBorder ? QFrame::NoFrame
                                    : (QFrame::Box | QFrame::Sunken));
      control = frame;
      break;
    }
    case C_Button: {
      auto *button = new QPushButton(title, window);
      button->setAutoDefault(false);
      const ItemVal value = c->retVal;
      QObject::connect(button, &QPushButton::clicked, button,
                       [this, id, value] { Report(id, value, C_Button); });
      const int padding = button->fontMetrics().averageCharWidth();
      size = {vTextWidth(button, title) + 2 * padding + 4,
              button->sizeHint().height()};
      control = button;
      break;
    }
    case C_CheckBox: {
      auto *box = new QCheckBox(title, window);
      box->setChecked(c->retVal != 0);
      QObject::connect(box, &QCheckBox::toggled, box, [this, id](bool on) {
        Report(id, on ? 1 : 0, C_CheckBox);
      });
      size = box->sizeHint();
      control = box;
      break;
    }
    case C_Slider: {
      auto *slider = new QSlider(Qt::Horizontal, window);
      slider->setRange(0, kSliderRangeMax);
      slider->setSingleStep(1);
      slider->setPageStep(kSliderPageStep);
      slider->setValue(keptValues[id]);
      QObject::connect(slider, &QSlider::valueChanged, slider,
                       [this, id](int value) { Report(id, value, C_Slider); });
      size = {UnitsAcross(slider, kSliderWidthUnits),
              std::max(UnitsDown(slider, kSliderHeightUnits),
                       slider->sizeHint().height())};
      control = slider;
      break;
    }
    case C_Spinner: {
      auto *spinner = new vDialogSpinBox(
          [this, id](int value) { Report(id, value, C_Spinner); });
      spinner->setParent(window);
      spinner->setRange(0, kSpinnerRangeMax);
      spinner->setSingleStep(1);
      {
        const QSignalBlocker quiet(spinner);
        spinner->setValue(keptValues[id]);
      }
      // The size is that of the number field; the arrows come on top.
      const int field = UnitsAcross(spinner, c->size > 0 ? c->size : 32);
      const int arrows = spinner->sizeHint().width() -
                         vTextWidth(spinner, QString::number(kSpinnerRangeMax));
      size = {field + std::max(arrows, 0), spinner->sizeHint().height()};
      control = spinner;
      break;
    }
    case C_Text: {
      auto *text = new QLabel(shown, window);
      text->setFrameStyle(noBorder ? QFrame::NoFrame
                                   : (QFrame::Panel | QFrame::Sunken));
      size = LabelSize(text, c->size);
      control = text;
      break;
    }
    default: {
      auto *label = new QLabel(title, window);
      size = LabelSize(label, 0);
      control = label;
      break;
    }
    }
    control->setAccessibleName(shown);
    if (c->tip)
      control->setToolTip(vTableText(c->tip));
    // Only controls that take input can be made insensitive; a text or a
    // spacer looks the same either way.
    const bool takesInput = c->cmdType == C_Button ||
                            c->cmdType == C_CheckBox ||
                            c->cmdType == C_Slider || c->cmdType == C_Spinner;
    if (takesInput)
      control->setEnabled(c->Sensitive != 0);
    items[id] = control;
    controls.push_back(control);
    natural.push_back({0, 0, size.width(), size.height()});
  }

  std::vector<vItemBox> boxes = PlaceDialogItems(commands, natural);
  WidenTexts(boxes);
  int right = 0, bottom = 0;
  for (size_t i = 0; i < controls.size(); ++i) {
    const vItemBox &box = boxes[i];
    controls[i]->setGeometry(box.x, box.y, box.width, box.height);
    if (commands[i].cmdType == C_Frame)
      controls[i]->lower();
    if (commands[i].attrs & CA_Hidden)
      controls[i]->hide();
    right = std::max(right, box.Right());
    bottom = std::max(bottom, box.Bottom());
  }
  const vDialogSpacing spacing;
  window->setFixedSize(right + spacing.margin, bottom + spacing.margin);
}
