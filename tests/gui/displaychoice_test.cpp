#include "v/vdisplaychoice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// A display number no X server has taken: neither its lock file nor its
// socket exists.
std::string FreeDisplay() {
  for (int number = 399;; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X" + n + "-lock") &&
        !std::filesystem::exists("/tmp/.X11-unix/X" + n))
      return ":" + n;
  }
}

// Which of the plugins Qt would try finds its display server: X is asked
// for real, at a display where none answers; Wayland is taken on its
// variable's word; any other plugin needs no server.
TEST(DisplayChoiceTest, SaysWhyNoPluginTriedCanShowAWindow) {
  const std::string none = FreeDisplay();
  const std::string noDisplay =
      "no display: set DISPLAY, or run it under xvfb-run";
  const std::string unanswered =
      "cannot open display " + none +
      ": set DISPLAY to a running X server, or run it under xvfb-run";
  const struct {
    const char *platform;
    std::string display;
    const char *wayland;
    std::string problem;
  } cases[] = {
      {"", "", "", noDisplay},
      {"", none, "", unanswered},
      {"xcb", none, "wayland-0", unanswered},
      {"xcb:nograb", none, "", unanswered},
      {"xcb", "", "wayland-0", noDisplay},
      {";", "", "", noDisplay},
      {"wayland", "", "", noDisplay},
      {"wayland-egl;xcb", none, "", unanswered},
      {"", none, "wayland-0", ""},
      {"wayland", none, "wayland-0", ""},
      {"offscreen", "", "", ""},
      {"offscreen", none, "", ""},
      {"xcb;offscreen", none, "", ""},
      {"minimal:enable_fonts", "", "", ""},
      {"vnc", none, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "QT_QPA_PLATFORM '" << c.platform << "', DISPLAY '"
                 << c.display << "', WAYLAND_DISPLAY '" << c.wayland << "'");
    EXPECT_EQ((vDisplayChoice{c.platform, c.display, c.wayland}.Problem()),
              c.problem);
  }
}

// A display name is printed on one line, its control characters quoted.
// Without a colon it names no server, and no connection is tried.
TEST(DisplayChoiceTest, QuotesTheDisplaysControlCharacters) {
  EXPECT_EQ(vDisplayChoice({"", "\033]2;x\n", ""}).Problem(),
            "cannot open display $'\\033'']2;x'$'\\n': set DISPLAY to a "
            "running X server, or run it under xvfb-run");
}

} // namespace
