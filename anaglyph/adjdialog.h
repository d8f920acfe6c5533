#ifndef ANAGLYPH_ADJDIALOG_H
#define ANAGLYPH_ADJDIALOG_H

#include "v/vdialog.h"

// The modeless "Adjustments" dialog, which changes the alignment settings.
class AdjDialog : public vDialog {
public:
  AdjDialog(vWindow *parent, const char *title) : vDialog(parent, 0, title) {}
};

#endif
