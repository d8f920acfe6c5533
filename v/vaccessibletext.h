#ifndef V_VACCESSIBLETEXT_H
#define V_VACCESSIBLETEXT_H

#include "v/vdefs.h"

#include <span>

class QWidget;

// What assistive technology says for a control of a CommandObject table
// where the table's texts do not say enough: a name for a control that shows
// no text, a description of what it does. A null text keeps what the table
// gives (the control's text as its name, its tip as its description).
struct vAccessibleText {
  ItemVal id;
  const char *name;
  const char *description;
};

using vAccessibleTexts = std::span<const vAccessibleText>;

// The entry for the control, or null.
const vAccessibleText *vAccessibleTextOf(vAccessibleTexts texts, ItemVal id);

// Gives the control the entry's name and description, where it has them.
void vApplyAccessibleText(QWidget *control, const vAccessibleText *text);

#endif
