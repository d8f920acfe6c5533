/*
 * FileSelect and FileSelectSave both run Select, which pre-fills a Qt dialog, runs it until a name
 * is settled or the user cancels, and hands the name to Accept. Accept alone writes the caller's
 * buffer and changes the current directory, so a cancelled or refused choice leaves both as they
 * were. filterIndex is written last, once Accept has agreed. While vModalAnswers is enabled, a
 * queued answer takes the dialog's place but passes through the same Accept.
 */
#include "v/vfileselect.h"

#include "v/vmodalanswers.h"
#include "v/vnoticedialog.h"
#include "v/vwindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <cstring>

namespace {

// The array ends at its first null pointer; a null array gives no filters.
std::vector<std::string> Filters(const char *const *filter) {
  std::vector<std::string> filters;
  for (; filter && *filter; ++filter)
    filters.emplace_back(*filter);
  return filters;
}

// Folder names on this platform are case-sensitive, while a pattern such as
// "*.Tga" is meant for every spelling of the extension.
QString CaseInsensitivePattern(const std::string &pattern) {
  // Each letter becomes a set of its two cases and the rest is kept, so "*.Tga" turns into
  // "*.[tT][gG][aA]".
  QString glob;
  for (const QChar c : QString::fromLocal8Bit(pattern.c_str())) {
    if (c.isLetter())
      glob += QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
    else
      glob += c;
  }
  return glob;
}

QString NameFilter(const std::string &pattern) {
  return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(pattern.c_str()),
                                       CaseInsensitivePattern(pattern));
}

// The filter the dialog was left with. With the filters' details hidden,
// Qt 6.4 names it by the text its box shows, the pattern alone, and later
// versions by the whole filter; either is found. -1 when neither matches.
int ChosenFilter(const QString &selected,
                 const std::vector<std::string> &filters) {
  // A pattern listed twice is reported by its first index.
  for (std::size_t i = 0; i < filters.size(); ++i) {
    if (selected == QString::fromLocal8Bit(filters[i].c_str()) ||
        selected == NameFilter(filters[i]))
      return static_cast<int>(i);
  }
  return -1;
}

// Qt's dialog does not tie its two boxes to the labels beside them, so a
// screen reader would name each by its current entry alone.
void LabelTheBoxes(QFileDialog &dialog) {
  const struct {
    const char *label;
    const char *box;
  } pairs[] = {{"lookInLabel", "lookInCombo"},
               {"fileTypeLabel", "fileTypeCombo"}};
  // These are the object names Qt gives the widgets inside its own dialog. A name that is not
  // found gives null, and that pair is left alone, as is a label that already has a buddy.
  for (const auto &pair : pairs) {
    auto *label = dialog.findChild<QLabel *>(pair.label);
    auto *box = dialog.findChild<QWidget *>(pair.box);
    if (label && box && !label->buddy())
      label->setBuddy(box);
  }
}

// Asks before a new file is made.
bool CreateAsked(QWidget *dialog, const QString &name) {
  QMessageBox box(
      QMessageBox::Question, dialog->windowTitle(),
      QStringLiteral("%1 does not exist.\nDo you want to create it?").arg(name),
      QMessageBox::Yes | QMessageBox::No, dialog);
  box.button(QMessageBox::Yes)
      ->setAccessibleDescription(QStringLiteral("Creates the file"));
  box.button(QMessageBox::No)
      ->setAccessibleDescription(
          QStringLiteral("Goes back to choose another name"));
  return box.exec() == QMessageBox::Yes;
}

} // namespace

int vFileSelect::FileSelect(const char *prompt, char *fileName, int maxLen,
                            const char *const *filter, int &filterIndex, int) {
  return Select(false, prompt, fileName, maxLen, filter, filterIndex);
}

int vFileSelect::FileSelectSave(const char *prompt, char *fileName, int maxLen,
                                const char *const *filter, int &filterIndex,
                                int, int) {
  return Select(true, prompt, fileName, maxLen, filter, filterIndex);
}

bool vFileSelect::Accept(const std::string &path, char *fileName, int maxLen) {
  if (path.empty())
    return false;
  // The length is counted in bytes of the local encoding, not in characters.
  if (static_cast<int>(path.size()) > maxLen) {
    // Cutting the name short would name another file.
    vNoticeDialog(parent, "Notice")
        .Notice("The file name is too long for this program.");
    return false;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  // This holds for the whole process: the next dialog pre-filled with a bare name, or with none,
  // opens in this folder.
  QDir::setCurrent(
      QFileInfo(QString::fromLocal8Bit(path.c_str())).absolutePath());
  return true;
}

int vFileSelect::Select(bool save, const char *prompt, char *fileName,
                        int maxLen, const char *const *filter,
                        int &filterIndex) {
  const std::vector<std::string> filters = Filters(filter);
  const std::string prefilled = fileName ? fileName : "";

  if (vModalAnswers::Enabled()) {
    // The request is recorded before an answer is taken, so a cancelled dialog shows up in the
    // record too. This branch neither checks that the file exists nor asks about creating it.
    vModalAnswers::RecordFileRequest(
        {save, prompt ? prompt : "", prefilled, filters, filterIndex});
    vModalAnswers::FileAnswer answer;
    if (!vModalAnswers::TakeFileAnswer(answer) || !answer.accept)
      return 0;
    if (!Accept(answer.path, fileName, maxLen))
      return 0;
    if (answer.filterIndex >= 0)
      filterIndex = answer.filterIndex;
    return 1;
  }

  QFileDialog dialog(DialogOwner(parent),
                     QString::fromLocal8Bit(prompt ? prompt : ""));
  // LabelTheBoxes searches for child widgets that exist only in Qt's own dialog, not in the
  // platform's.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList nameFilters;
  for (const std::string &pattern : filters)
    nameFilters << NameFilter(pattern);
  dialog.setNameFilters(nameFilters);
  if (filterIndex >= 0 && filterIndex < nameFilters.size())
    dialog.selectNameFilter(nameFilters[filterIndex]);
  // In save mode Qt itself asks before an existing file is replaced; the question about a new file
  // is asked in the loop below.
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave
                            : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);

  const QFileInfo start(QString::fromLocal8Bit(prefilled.c_str()));
  const bool hasFolder = prefilled.find('/') != std::string::npos;
  // The folder is set first because selectFile gets the bare name, which is looked up in the
  // dialog's current folder. "pics/a.tga" opens "pics" with "a.tga" filled in.
  dialog.setDirectory(hasFolder ? start.absolutePath() : QDir::currentPath());
  if (!prefilled.empty())
    dialog.selectFile(start.fileName());

  LabelTheBoxes(dialog);
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return 0;
    const QString chosen = dialog.selectedFiles().first();
    // Answering No runs the same dialog object again, with the folder and filter the user left it
    // with.
    if (save && !QFileInfo::exists(chosen) &&
        !CreateAsked(&dialog, QFileInfo(chosen).fileName()))
      continue;
    const int chosenFilter = ChosenFilter(dialog.selectedNameFilter(), filters);
    // A name that is too long ends the selection as if cancelled, after its notice; the dialog
    // does not come back.
    if (!Accept(chosen.toLocal8Bit().toStdString(), fileName, maxLen))
      return 0;
    if (chosenFilter >= 0)
      filterIndex = chosenFilter;
    return 1;
  }
}
