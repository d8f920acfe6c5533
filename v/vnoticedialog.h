#ifndef V_VNOTICEDIALOG_H
#define V_VNOTICEDIALOG_H

#include <string>

class vWindow;

// A modal notice with one OK button.
class vNoticeDialog {
public:
  explicit vNoticeDialog(vWindow *parent, const char *title = "Notice")
      : parent(parent), title(title ? title : "") {}

  void Notice(const char *message);

private:
  vWindow *parent;
  std::string title;
};

#endif
