/*
 * Shows a message box and waits for it to be closed, or merely records the notice while
 * vModalAnswers is enabled.
 */
#include "v/vnoticedialog.h"

#include "v/vkeepcentred.h"
#include "v/vmodalanswers.h"
#include "v/vwindow.h"

#include <QAbstractButton>
#include <QMessageBox>

void vNoticeDialog::Notice(const char *message) {
  const std::string text = message ? message : "";
  if (vModalAnswers::Enabled()) {
    vModalAnswers::RecordNotice({title, text});
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(title.c_str()),
                  QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok,
                  DialogOwner(parent));
  box.button(QMessageBox::Ok)
      ->setAccessibleDescription(QStringLiteral("Closes the notice"));
  // Over the frame, whatever Qt and the window manager would choose.
  const QWidget *owner = DialogOwner(parent);
  // Declared after the box, so it is destroyed before it, and alive throughout exec(), when the
  // centring happens. Without an owner it gets null and moves nothing.
  vKeepCentred centred(&box, owner ? owner->window() : nullptr);
  box.exec();
}
