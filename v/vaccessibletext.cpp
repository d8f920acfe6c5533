/*
 * Finds a control's entry by linear search and copies its non-null texts to the widget.
 */
#include "v/vaccessibletext.h"

#include "v/vtext.h"

#include <QWidget>

const vAccessibleText *vAccessibleTextOf(vAccessibleTexts texts, ItemVal id) {
  for (const vAccessibleText &text : texts) {
    if (text.id == id)
      return &text;
  }
  return nullptr;
}

void vApplyAccessibleText(QWidget *control, const vAccessibleText *text) {
  // Accepts the null of a failed lookup, leaving the control unchanged.
  if (!text)
    return;
  if (text->name)
    control->setAccessibleName(vTableText(text->name));
  if (text->description)
    control->setAccessibleDescription(vTableText(text->description));
}
