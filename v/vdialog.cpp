#include "v/vdialog.h"

#include "v/vapp.h"
#include "v/vframe.h"
#include "v/vwindow.h"

#include <QDialog>

vDialog::vDialog(vWindow *, int, const char *title)
    : title(title ? title : "") {}

vDialog::~vDialog() { delete window; }

void vDialog::DialogCommand(ItemVal id, ItemVal, CmdType) {
  if (id == M_OK)
    CloseDialog();
}

void vDialog::DialogDisplayed() {}

void vDialog::ShowDialog(const char *) {
  if (IsDisplayed())
    return;
  QWidget *owner = theApp ? theApp->Frame() : nullptr;
  window = new QDialog(owner);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setModal(false);
  window->setWindowTitle(QString::fromLocal8Bit(title.c_str()));
  window->show();
  DialogDisplayed();
}

void vDialog::CloseDialog() {
  if (window)
    window->close();
}

int vDialog::IsDisplayed() const { return window && window->isVisible(); }
