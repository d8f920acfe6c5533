/*
 * Loads an HTML help file into a single browser window, which is reused while it is open and made
 * anew after the user has closed it.
 */
#include "v/vhelpviewer.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>

namespace {

QTextBrowser *Viewer() {
  // Closing the window deletes it, which sets this QPointer to null, so the next call builds a new
  // one instead of using a dead pointer.
  static QPointer<QTextBrowser> viewer;
  if (!viewer) {
    viewer = new QTextBrowser;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setObjectName(QStringLiteral("helpViewer"));
    viewer->resize(640, 520);
  }
  return viewer;
}

} // namespace

bool vHelpViewer::Show(const std::string &path,
                       const std::string &topicAnchor) {
  QFile file(QString::fromLocal8Bit(path.c_str()));
  // The file is opened before Viewer() is called, so a failure leaves a help window already open
  // untouched.
  if (!file.open(QIODevice::ReadOnly))
    return false;
  QTextBrowser *viewer = Viewer();
  viewer->setHtml(QString::fromUtf8(file.readAll()));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  const QString fileName =
      QString::fromLocal8Bit(path.substr(path.rfind('/') + 1).c_str());
  viewer->setWindowTitle(
      viewer->documentTitle().isEmpty() ? fileName : viewer->documentTitle());
  viewer->show();
  viewer->raise();
  if (!topicAnchor.empty())
    viewer->scrollToAnchor(QString::fromStdString(topicAnchor));
  return true;
}
