/*
 * Turns a command table into a modeless dialog and passes the use of its controls to
 * DialogCommand. ShowDialog makes the window, BuildControls its widgets in table order, and
 * PlaceControls their geometry; DialogDisplayed then runs just before the window is shown. The
 * other methods find widgets by id through items, whose pointers become null when Qt deletes the
 * window. Slider and spinner values live in keptValues, so they can be read and set between
 * showings.
 */
#include "v/vdialog.h"

#include "v/vaccessiblepanel.h"
#include "v/vapp.h"
#include "v/vdialogcontrol.h"
#include "v/vdialoglayout.h"
#include "v/vframe.h"
#include "v/vtext.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <vector>

namespace {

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

// Only the pointer is kept, so the table must outlive its use here; a new table also resets slider
// and spinner values to its retVal.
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
  vAccessiblePanel::Expose(window, QAccessible::Dialog);
  // Escape hides a dialog without closing it; it goes all the same, since
  // the next showing makes a new window.
  QObject::connect(window, &QDialog::finished, window, &QObject::deleteLater);
  // The controls come before DialogDisplayed so that an override can already find and change them
  // by id.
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

// A closed window may linger until Qt deletes it, so visibility is tested too. During
// DialogDisplayed the new window is not yet visible and the result is 0.
int vDialog::IsDisplayed() const { return window && window->isVisible(); }

void vDialog::SetDialogPosition(int left, int top) {
  if (!window)
    return;
  // The corner is in the MDI area's coordinates and is mapped to the screen; without a frame it is
  // taken as a screen position.
  QPoint corner(left, top);
  if (theApp && theApp->Frame())
    corner = theApp->Frame()->MdiArea()->mapToGlobal(corner);
  window->move(corner);
}

void vDialog::SetString(ItemVal id, const char *str) {
  const QString text = vTableText(str);
  // With no window the item is null, both casts fail and the text is dropped, not kept for the
  // next showing.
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
  // Stored before the widget is looked up, so a value set while no window exists is used by the
  // next BuildControls.
  if (setType == Value && keptValues.count(id))
    keptValues[id] = val;
  QWidget *item = Item(id);
  if (!item)
    return;
  // Blocked signals keep a change made by the program from coming back through Report to
  // DialogCommand.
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
  // Without a window a check box falls through to here and yields its table's retVal; an unknown
  // id yields 0.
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
  // Stored first, so a DialogCommand that calls GetValue sees the new value.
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
    // A frame at x 6 and 200 wide with padding 8 ends inside at 198; a text at x 50 then becomes
    // 148 wide, unless it was wider already.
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
  const vDialogControl::Report report = [this](ItemVal id, ItemVal value,
                                               CmdType kind) {
    Report(id, value, kind);
  };
  // controls and natural get one element per entry in table order, since the placing code uses the
  // same index for them and for commands.
  for (const CommandObject *c = commands; c->cmdType != C_EndOfList; ++c) {
    auto kept = keptValues.find(c->cmdId);
    const int value = kept == keptValues.end() ? c->retVal : kept->second;
    const vDialogControl made = vDialogControl::Make(*c, window, value, report);
    vApplyAccessibleText(made.widget,
                         vAccessibleTextOf(accessibleTexts, c->cmdId));
    items[c->cmdId] = made.widget;
    controls.push_back(made.widget);
    natural.push_back({0, 0, made.size.width(), made.size.height()});
  }
  PlaceControls(controls, natural);
}

void vDialog::PlaceControls(const std::vector<QWidget *> &controls,
                            const std::vector<vItemBox> &natural) {
  std::vector<vItemBox> boxes = PlaceDialogItems(commands, natural);
  WidenTexts(boxes);
  int right = 0, bottom = 0;
  for (size_t i = 0; i < controls.size(); ++i) {
    const vItemBox &box = boxes[i];
    controls[i]->setGeometry(box.x, box.y, box.width, box.height);
    // A frame stands behind the items drawn inside it.
    if (commands[i].cmdType == C_Frame)
      controls[i]->lower();
    right = std::max(right, box.Right());
    bottom = std::max(bottom, box.Bottom());
  }
  const vDialogSpacing spacing;
  // The boxes already include the left and top margin, so only the far one is added: a rightmost
  // edge of 206 gives a width of 212.
  window->setFixedSize(right + spacing.margin, bottom + spacing.margin);
}
