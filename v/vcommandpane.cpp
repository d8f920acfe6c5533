/*
 * Fills a horizontal strip with controls made from a command table or fields made from a status
 * table. The status constructor makes its fields at once, while command controls wait for Attach,
 * because their click handlers need the window to call. Both paths record widgets by id in items,
 * and those whose text can change also in texts, which SetItemString searches. Accessible texts
 * are read during Attach, so they must be given before it.
 */
#include "v/vcommandpane.h"

#include "v/vaccessiblepanel.h"
#include "v/vicon.h"
#include "v/vtext.h"
#include "v/vwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace {

QWidget *MakeStrip(QHBoxLayout *&layout) {
  auto *strip = new QWidget;
  layout = new QHBoxLayout(strip);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  return strip;
}

} // namespace

vCommandPane::vCommandPane(CommandObject *commands)
    : vPane(CommandBar), commands(commands) {
  QHBoxLayout *layout = nullptr;
  QWidget *strip = MakeStrip(layout);
  vAccessiblePanel::Expose(strip, QAccessible::ToolBar);
  SetWidget(strip);
}

void vCommandPane::Attach(vWindow *window) {
  vPane::Attach(window);
  // A status pane has no command table and was filled by its constructor, so it stops here.
  if (!commands)
    return;
  auto *layout = static_cast<QHBoxLayout *>(Widget()->layout());
  for (CommandObject *c = commands; c->cmdType != C_EndOfList; ++c) {
    const QString title = vTableText(c->title);
    QWidget *control = nullptr;
    switch (c->cmdType) {
    case C_Blank: {
      auto *blank = new QLabel(title);
      blank->setFixedWidth(vTextWidth(blank, title));
      control = blank;
      break;
    }
    case C_Button: {
      auto *button = new QPushButton(title);
      // The handler holds copies of id and value, so it reports what the table held at Attach,
      // even if the entry changes later.
      const ItemVal id = c->cmdId;
      const ItemVal value = c->retVal;
      QObject::connect(
          button, &QPushButton::clicked, button,
          [window, id, value] { window->WindowCommand(id, value, C_Button); });
      control = button;
      break;
    }
    case C_IconButton: {
      auto *button = new QToolButton;
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      // For this kind itemList points to a vIcon; with null the button is made without a picture.
      if (const auto *icon = static_cast<const vIcon *>(c->itemList)) {
        button->setIcon(QPixmap::fromImage(icon->ToImage()));
        button->setIconSize(QSize(icon->width, icon->height));
      }
      const ItemVal id = c->cmdId;
      const ItemVal value = c->retVal;
      QObject::connect(button, &QToolButton::clicked, button,
                       [window, id, value] {
                         window->WindowCommand(id, value, C_IconButton);
                       });
      control = button;
      break;
    }
    // Each kind not handled above becomes a label, and entering it in texts lets SetItemString
    // change it.
    default: {
      auto *label = new QLabel(title);
      texts[c->cmdId] = label;
      control = label;
      break;
    }
    }
    control->setAccessibleName(title);
    if (c->tip) {
      control->setToolTip(vTableText(c->tip));
      control->setAccessibleDescription(vTableText(c->tip));
    }
    vApplyAccessibleText(control, vAccessibleTextOf(accessibleTexts, c->cmdId));
    control->setEnabled(c->Sensitive != 0);
    if (c->attrs & CA_Hidden)
      control->hide();
    // With a duplicate id the later control takes the map entry, though both stay in the strip.
    items[c->cmdId] = control;
    layout->addWidget(control);
  }
  layout->addStretch(1);
}

vCommandPane::vCommandPane(vStatus *status) : vPane(StatusBar) {
  QHBoxLayout *layout = nullptr;
  QWidget *strip = MakeStrip(layout);
  vAccessiblePanel::Expose(strip, QAccessible::StatusBar);
  SetWidget(strip);
  // The table ends at the first null label; a null table gives an empty bar.
  for (vStatus *s = status; s && s->label; ++s) {
    const QString text = vTableText(s->label);
    auto *field = new QLabel(text);
    field->setFrameStyle((s->attrs & CA_NoBorder)
                             ? QFrame::NoFrame
                             : (QFrame::Panel | QFrame::Sunken));
    // A width of 0 sizes the field once, from its initial text and a small
    // margin; later texts are drawn into the same width.
    const int margin = 2 * field->frameWidth() + 8;
    field->setFixedWidth(s->width > 0 ? s->width
                                      : vTextWidth(field, text) + margin);
    field->setAccessibleName(text);
    field->setEnabled(s->sensitive != 0);
    texts[s->statId] = field;
    items[s->statId] = field;
    layout->addWidget(field);
  }
  layout->addStretch(1);
}

bool vCommandPane::SetItemString(ItemVal id, const char *str) {
  // Buttons and blanks are not entered in texts, so their ids give false and their text stays.
  auto it = texts.find(id);
  if (it == texts.end())
    return false;
  const QString text = vTableText(str);
  it->second->setText(text);
  it->second->setAccessibleName(text);
  return true;
}

QWidget *vCommandPane::Item(ItemVal id) const {
  auto it = items.find(id);
  return it == items.end() ? nullptr : it->second;
}
