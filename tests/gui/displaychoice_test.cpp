#include "v/vdisplaychoice.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::string DisplayName(int number) {
  std::string name = ":";
  name += std::to_string(number);
  return name;
}

bool LockedByAnXServer(int number) {
  const std::string n = std::to_string(number);
  return std::filesystem::exists("/tmp/.X" + n + "-lock") ||
         std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

// A display number of the test's own: it holds the abstract socket that
// the number names on Linux, where X clients look first, so that no X
// server and no other test takes it. Until Listen() nobody answers there,
// and a client finds no server.
class ReservedDisplay {
public:
  ReservedDisplay() {
    socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = 4000; socketFd >= 0 && number < 5000; ++number) {
      if (LockedByAnXServer(number))
        continue;
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(address.sun_path + 1, path.data(), path.size());
      const auto length = static_cast<socklen_t>(
          offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(socketFd, reinterpret_cast<sockaddr *>(&address), length) == 0) {
        name = DisplayName(number);
        return;
      }
    }
  }
  ~ReservedDisplay() {
    if (socketFd >= 0)
      close(socketFd);
  }
  ReservedDisplay(const ReservedDisplay &) = delete;
  ReservedDisplay &operator=(const ReservedDisplay &) = delete;

  bool Listen() { return listen(socketFd, 1) == 0; }
  int Socket() const { return socketFd; }

  std::string name; // empty when no number could be had

private:
  int socketFd = -1;
};

bool ReadAll(int fd, void *bytes, std::size_t count) {
  auto *at = static_cast<char *>(bytes);
  while (count > 0) {
    const ssize_t got = read(fd, at, count);
    if (got <= 0)
      return false;
    at += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// An X server that takes one connection: it answers the client's setup
// with one screen and keeps the connection, so that the test sees when the
// client closes it.
class OneClientXServer {
public:
  OneClientXServer() {
    listening = !display.name.empty() && display.Listen();
    if (listening)
      answering = std::thread([this] { Answer(); });
  }
  ~OneClientXServer() {
    if (answering.joinable()) {
      shutdown(display.Socket(), SHUT_RDWR);
      answering.join();
    }
    if (client >= 0)
      close(client);
  }

  // Empty when it could not listen.
  std::string Display() const { return listening ? display.name : ""; }

  // Whether the client has closed its connection, waiting up to `millis`.
  bool ClientGone(int millis) {
    if (answering.joinable())
      answering.join();
    if (client < 0)
      return true;
    pollfd watched{client, POLLRDHUP, 0};
    return poll(&watched, 1, millis) == 1;
  }

private:
  void Answer() {
    const int fd = accept4(display.Socket(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      return;
    // The request: byte order, protocol version, then the lengths of the
    // authorisation's name and data, each padded to 4 bytes.
    std::array<std::uint8_t, 12> request{};
    if (!ReadAll(fd, request.data(), request.size()) || request[0] != 'l') {
      close(fd);
      return;
    }
    const auto padded = [](unsigned n) { return (n + 3) / 4 * 4; };
    std::string authorisation(padded(request[6] | request[7] << 8) +
                                  padded(request[8] | request[9] << 8),
                              '\0');
    if (!ReadAll(fd, authorisation.data(), authorisation.size())) {
      close(fd);
      return;
    }
    // Success, version 11.0, 18 words follow: 8 of fixed fields, no vendor
    // and no pixmap formats, and one screen of 10 words with no depths.
    std::array<std::uint8_t, 8 + 72> reply{1, 0, 11, 0, 0, 0, 18, 0};
    reply[8 + 8] = 0x00;  // resource ids from 0x00200000 ...
    reply[8 + 10] = 0x20; // ... with the mask 0x001FFFFF
    reply[8 + 12] = 0xFF;
    reply[8 + 13] = 0xFF;
    reply[8 + 14] = 0x1F;
    reply[8 + 22] = 0xFF; // requests of up to 65535 words
    reply[8 + 23] = 0xFF;
    reply[8 + 24] = 1; // one screen
    if (write(fd, reply.data(), reply.size()) !=
        static_cast<ssize_t>(reply.size())) {
      close(fd);
      return;
    }
    client = fd;
  }

  ReservedDisplay display;
  bool listening = false;
  int client = -1;
  std::thread answering;
};

// Which of the plugins Qt would try finds its display server: X is asked
// for real, at a display where none answers; Wayland is taken on its
// variable's word; any other plugin needs no server.
TEST(DisplayChoiceTest, SaysWhyNoPluginTriedCanShowAWindow) {
  const ReservedDisplay unanswering;
  ASSERT_FALSE(unanswering.name.empty()) << "no free display number";
  const std::string none = unanswering.name;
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
    vDisplayChoice choice(c.platform, c.display, c.wayland);
    EXPECT_EQ(choice.Problem(), c.problem);
  }
}

// An X server whose only client closes its connection resets itself, and a
// connection that comes in the meantime fails: Qt's would abort the
// program. The connection that found the server stays open until Qt has
// its own.
TEST(DisplayChoiceTest, KeepsTheConnectionToTheServerUntilReleased) {
  for (const char *platform : {"", "xcb", "wayland;xcb"}) {
    SCOPED_TRACE(testing::Message() << "QT_QPA_PLATFORM '" << platform << "'");
    OneClientXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no free display number";
    vDisplayChoice choice(platform, server.Display(), "");
    EXPECT_EQ(choice.Problem(), "");
    EXPECT_FALSE(server.ClientGone(0)) << "closed before Qt connected";
    choice.Release();
    EXPECT_TRUE(server.ClientGone(30000)) << "kept after the release";
  }
}

// A display name is printed on one line, its control characters quoted.
// Without a colon it names no server, and no connection is tried.
TEST(DisplayChoiceTest, QuotesTheDisplaysControlCharacters) {
  vDisplayChoice choice("", "\033]2;x\n", "");
  EXPECT_EQ(choice.Problem(),
            "cannot open display $'\\033'']2;x'$'\\n': set DISPLAY to a "
            "running X server, or run it under xvfb-run");
}

} // namespace
