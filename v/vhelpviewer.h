#ifndef V_VHELPVIEWER_H
#define V_VHELPVIEWER_H

#include <string>

// The help viewer: one window for the whole run, showing a help file (HTML)
// and scrolled to one of its topics.
class vHelpViewer {
public:
  // False when the file cannot be read; then nothing is shown.
  static bool Show(const std::string &path, const std::string &topicAnchor);
};

#endif
