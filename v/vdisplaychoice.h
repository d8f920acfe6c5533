#ifndef V_VDISPLAYCHOICE_H
#define V_VDISPLAYCHOICE_H

#include <string>

struct xcb_connection_t;

// The variables that choose the display server Qt's platform plugin draws
// on, each empty when unset. Qt aborts the program when the plugin it takes
// finds no server; Problem() says so beforehand, in words a user can act on.
class vDisplayChoice {
public:
  vDisplayChoice(std::string platform, std::string display,
                 std::string waylandDisplay);
  static vDisplayChoice FromEnvironment();
  ~vDisplayChoice();
  vDisplayChoice(const vDisplayChoice &) = delete;
  vDisplayChoice &operator=(const vDisplayChoice &) = delete;

  // Empty when one of the plugins tried has its server, or needs none;
  // otherwise why none can show a window, for a message after the program's
  // name. An X server that answers keeps the connection it was asked for
  // until Release(): closing the only client's connection resets the
  // server, and Qt's own connection could come in the middle of that.
  std::string Problem();
  // Once Qt holds its own connection.
  void Release();

private:
  std::string platform;       // QT_QPA_PLATFORM: plugins tried in turn
  std::string display;        // DISPLAY, for xcb
  std::string waylandDisplay; // WAYLAND_DISPLAY, for wayland
  xcb_connection_t *xConnection = nullptr;

  bool XServerAnswers();
};

#endif
