/*
 * Finds out whether one of the Qt platform plugins named by the environment has a display to use,
 * and words the error if none has. Problem tries the names in order and returns an empty string at
 * the first that can go ahead. A successful X connection stays in xConnection for later calls
 * until Release or the destructor closes it.
 */
#include "v/vdisplaychoice.h"

#include "platform/quotedname.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

std::string Variable(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// The plugins' names in the order Qt tries them: "name:options;name...".
std::vector<std::string> PluginNames(std::string_view platform) {
  // "xcb:a=1;;offscreen" yields xcb and offscreen: options after the colon are cut off and empty
  // entries are skipped.
  std::vector<std::string> names;
  while (!platform.empty()) {
    const std::size_t end = platform.find(';');
    const std::string_view entry = platform.substr(0, end);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (!name.empty())
      names.emplace_back(name);
    platform = end == std::string_view::npos ? "" : platform.substr(end + 1);
  }
  return names;
}

} // namespace

vDisplayChoice::vDisplayChoice(std::string platform, std::string display,
                               std::string waylandDisplay)
    : platform(std::move(platform)), display(std::move(display)),
      waylandDisplay(std::move(waylandDisplay)) {}

vDisplayChoice vDisplayChoice::FromEnvironment() {
  return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"),
          Variable("WAYLAND_DISPLAY")};
}

vDisplayChoice::~vDisplayChoice() { Release(); }

void vDisplayChoice::Release() {
  if (xConnection)
    xcb_disconnect(xConnection);
  // Cleared so that a later Release does not disconnect twice and XServerAnswers connects afresh.
  xConnection = nullptr;
}

bool vDisplayChoice::XServerAnswers() {
  if (xConnection)
    return true;
  xcb_connection_t *connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    // xcb_connect returns an object even on failure, and it must still be disconnected to be
    // freed.
    xcb_disconnect(connection);
    return false;
  }
  xConnection = connection;
  return true;
}

std::string vDisplayChoice::Problem() {
  std::vector<std::string> names = PluginNames(platform);
  if (names.empty()) {
    // Qt's own choice: Wayland first in a Wayland session, then X. A
    // Wayland session is left to Qt.
    if (!waylandDisplay.empty())
      return "";
    names = {"xcb"};
  }
  bool xUnanswered = false;
  for (const std::string &name : names) {
    if (name == "xcb") {
      if (!display.empty() && XServerAnswers())
        return "";
      // Remembers that a display was named but did not answer, which selects the first message
      // below over the plain "no display".
      xUnanswered = xUnanswered || !display.empty();
    } else if (name.starts_with("wayland")) {
      if (!waylandDisplay.empty())
        return "";
    } else {
      return ""; // offscreen, vnc, eglfs, ...: no display server
    }
  }
  if (xUnanswered)
    return "cannot open display " + QuotedName(display) +
           ": set DISPLAY to a running X server, or run it under xvfb-run";
  return "no display: set DISPLAY, or run it under xvfb-run";
}
