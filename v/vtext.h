#ifndef V_VTEXT_H
#define V_VTEXT_H

#include <QFontMetrics>
#include <QString>
#include <QWidget>

// A table's text for a control; a null text is empty.
inline QString vTableText(const char *text) {
  return text ? QString::fromLocal8Bit(text) : QString();
}

// How wide a text is drawn in a control's font, spaces included: the table
// texts made of spaces set the widths of spacers this way.
inline int vTextWidth(const QWidget *widget, const QString &text) {
  return widget->fontMetrics().horizontalAdvance(text);
}

#endif
