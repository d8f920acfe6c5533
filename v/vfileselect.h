#ifndef V_VFILESELECT_H
#define V_VFILESELECT_H

#include <string>

class vWindow;

// The file selection dialogs. The prompt is the dialog's caption; each filter
// pattern is offered with itself as description; filterIndex selects the
// filter offered first and receives the one in use when the dialog is
// accepted. fileName pre-fills the dialog (a name without a folder opens in
// the current directory) and receives the chosen full path. An accepted
// dialog makes the chosen file's folder the current directory.
// Results: 1 accepted, 0 cancelled.
class vFileSelect {
public:
  explicit vFileSelect(vWindow *parent, const char *title = "File Select")
      : parent(parent), title(title ? title : "") {}

  // Accepts only an existing file.
  int FileSelect(const char *prompt, char *fileName, int maxLen,
                 const char *const *filter, int &filterIndex,
                 int showHidden = 0);
  // Asks before an existing file is replaced and before a new one is made.
  int FileSelectSave(const char *prompt, char *fileName, int maxLen,
                     const char *const *filter, int &filterIndex,
                     int expandName = 0, int showHidden = 0);

private:
  int Select(bool save, const char *prompt, char *fileName, int maxLen,
             const char *const *filter, int &filterIndex);
  bool Accept(const std::string &path, char *fileName, int maxLen);

  vWindow *parent;
  std::string title;
};

#endif
