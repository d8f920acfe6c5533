#ifndef V_VDISPLAYCHOICE_H
#define V_VDISPLAYCHOICE_H

#include <string>

// The variables that choose the display server Qt's platform plugin draws
// on, each empty when unset. Qt aborts the program when the plugin it takes
// finds no server; Problem() says so beforehand, in words a user can act on.
struct vDisplayChoice {
  std::string platform;       // QT_QPA_PLATFORM: plugins tried in turn
  std::string display;        // DISPLAY, for xcb
  std::string waylandDisplay; // WAYLAND_DISPLAY, for wayland

  static vDisplayChoice FromEnvironment();

  // Empty when one of the plugins tried has its server, or needs none;
  // otherwise why none can show a window, for a message after the program's
  // name. An X server is asked for a connection, closed again at once.
  std::string Problem() const;
};

#endif
