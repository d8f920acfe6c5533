#include "v/vnoticedialog.h"

#include "v/vapp.h"
#include "v/vframe.h"
#include "v/vmodalanswers.h"
#include "v/vwindow.h"

#include <QMessageBox>

namespace {

QWidget *DialogParent(vWindow *parent) {
  if (parent && parent->SubWindow())
    return static_cast<QWidget *>(parent->winHandle());
  return theApp ? theApp->Frame() : nullptr;
}

} // namespace

void vNoticeDialog::Notice(const char *message) {
  const std::string text = message ? message : "";
  if (vModalAnswers::Enabled()) {
    vModalAnswers::RecordNotice({title, text});
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(title.c_str()),
                  QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok,
                  DialogParent(parent));
  box.exec();
}
