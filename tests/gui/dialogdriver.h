/*
 * Finds a dialog's controls by their ids and sends them mouse and key events, so that a test
 * passes through the same Qt event handling as a user's input. Spin box arrows and slider handles
 * are not widgets of their own, so their places are asked of the widget's style and the events are
 * aimed there.
 */
#ifndef TESTS_GUI_DIALOGDRIVER_H
#define TESTS_GUI_DIALOGDRIVER_H

#include "v/vdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// Uses a displayed dialog's controls the way a user does: clicks, keys and
// drags, never the dialog's handlers.
struct DialogDriver {
  // Not owned; it must be set and outlive the driver's use, as the methods look controls up
  // through it.
  vDialog *dialog = nullptr;

  // A missing control and one of another type both give null and a test failure that does not stop
  // the test, so callers check the result.
  template <class Control> Control *Get(ItemVal id) const {
    auto *control = qobject_cast<Control *>(dialog->Item(id));
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
  }

  void Click(ItemVal id) const {
    if (auto *button = Get<QAbstractButton>(id))
      QTest::mouseClick(button, Qt::LeftButton);
  }

  // Takes a control of any type; an id without one sends nothing and reports nothing.
  void Key(ItemVal id, Qt::Key key) const {
    if (QWidget *control = dialog->Item(id))
      QTest::keyClick(control, key);
  }

  // Presses the spinner's up or down arrow once.
  void Arrow(ItemVal id, bool up) const {
    auto *spinner = Get<QSpinBox>(id);
    if (!spinner)
      return;
    QStyleOptionSpinBox option;
    option.initFrom(spinner);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = spinner->buttonSymbols();
    option.frame = spinner->hasFrame();
    option.stepEnabled =
        QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    // The rectangle is in the spinner's own coordinates, which mouseClick expects.
    const QRect arrow = spinner->style()->subControlRect(
        QStyle::CC_SpinBox, &option,
        up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spinner);
    QTest::mouseClick(spinner, Qt::LeftButton, {}, arrow.center());
  }

  // Drags the slider's handle to each x in turn, with the button held.
  void Drag(ItemVal id, std::initializer_list<int> xs) const {
    auto *slider = Get<QSlider>(id);
    if (!slider)
      return;
    // Measured once, before the press; its y is kept for the whole drag, so the movement is purely
    // horizontal.
    const QRect handle = HandleRect(slider);
    const int y = handle.center().y();
    QPoint at = handle.center();
    Send(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
    for (int x : xs) {
      at = QPoint(x, y);
      Send(slider, QEvent::MouseMove, at, Qt::LeftButton);
    }
    // Released at the last x, or where it was pressed if xs is empty. No button is held any more
    // by then.
    Send(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
  }

  static QRect HandleRect(QSlider *slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                           QStyle::SC_SliderHandle, slider);
  }

private:
  static void Send(QWidget *to, QEvent::Type type, QPoint at,
                   Qt::MouseButtons held) {
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held,
                      Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so a local event will do and its
    // effects are there on return.
    QApplication::sendEvent(to, &event);
  }
};

#endif
