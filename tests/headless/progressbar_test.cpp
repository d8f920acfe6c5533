#include "batch/progressbar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = ProgressBar::Clock;

// A bar that writes into memory, with a clock the test moves.
class BarOnMemory {
public:
  BarOnMemory(int total, int columns)
      : out(open_memstream(&buffer, &size)),
        bar(out, total, columns, [this] { return now; }) {}
  ~BarOnMemory() {
    std::fclose(out);
    std::free(buffer);
  }

  // What the bar wrote since the last call.
  std::string Written() {
    std::fflush(out);
    const std::string all(buffer, size);
    const std::string since = all.substr(read);
    read = all.size();
    return since;
  }

  Clock::time_point now{};
  char *buffer = nullptr;
  std::size_t size = 0;
  std::size_t read = 0;
  std::FILE *out;
  ProgressBar bar;
};

std::string Bar(int filled, int width) {
  std::string bar(1, '[');
  bar.append(filled, '#');
  bar.append(width - filled, '.');
  return bar + ']';
}

// The line as the bar writes it: from the start of the terminal's line.
std::string FromStart(const std::string &line) {
  return std::string(1, '\r') + line;
}

TEST(ProgressBarTest, FitsTheWidthAndEstimatesTheRestOnceAFewPairsAreDone) {
  const struct {
    int columns;
    int total;
    int done;
    int milliseconds;
    std::string line;
  } cases[] = {
      // Wide: the bar at its longest.
      {80, 20, 0, 0, Bar(0, 50) + " 0/20 pairs  0:00"},
      // Two done are too few to tell the rest by.
      {60, 20, 2, 7000, Bar(4, 40) + " 2/20 pairs  0:07"},
      // The rest at the pace so far, rounded up: 10 s for 3, 7 to go.
      {60, 10, 3, 10000, Bar(6, 23) + " 3/10 pairs  0:10, about 0:24 left"},
      {60, 20, 5, 10000, Bar(5, 23) + " 5/20 pairs  0:10, about 0:30 left"},
      // Less than a second so far: the rest is not promised in no time.
      {60, 12, 3, 300, Bar(5, 23) + " 3/12 pairs  0:00, about 0:01 left"},
      // All done: no estimate.
      {30, 4, 4, 65000, Bar(11, 11) + " 4/4 pairs  1:05"},
      // Too narrow for a bar: the figures alone, cut to the width.
      {40, 20, 5, 10000, " 5/20 pairs  0:10, about 0:30 left"},
      {12, 9, 3, 3000, " 3/9 pairs "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    BarOnMemory shown(c.total, c.columns);
    shown.now += std::chrono::milliseconds(c.milliseconds);
    shown.bar.Show(c.done);
    const std::string written = shown.Written();
    EXPECT_EQ(written, FromStart(c.line));
    // The last column stays free.
    EXPECT_LT(written.size() - 1, static_cast<std::size_t>(c.columns));
  }
}

TEST(ProgressBarTest, AShorterLineCoversTheLongerAndEraseClearsIt) {
  BarOnMemory shown(10, 100);
  shown.now += std::chrono::seconds(6);
  shown.bar.Show(3);
  const std::string first = shown.Written();
  EXPECT_EQ(first,
            FromStart(Bar(15, 50) + " 3/10 pairs  0:06, about 0:14 left"));
  shown.bar.Show(10);
  const std::string last = Bar(50, 50) + " 10/10 pairs  0:06";
  EXPECT_EQ(shown.Written(),
            FromStart(last + std::string(first.size() - 1 - last.size(), ' ')));
  shown.bar.Erase();
  EXPECT_EQ(shown.Written(), FromStart(std::string(last.size(), ' ')) + '\r');
}

// COLUMNS as it was, put back when the test ends.
class ColumnsVariable {
public:
  ColumnsVariable() {
    if (const char *value = std::getenv("COLUMNS"))
      saved = value;
  }
  ~ColumnsVariable() {
    if (saved)
      setenv("COLUMNS", saved->c_str(), 1);
    else
      unsetenv("COLUMNS");
  }

private:
  std::optional<std::string> saved;
};

TEST(ProgressBarTest, TheWidthIsTheTerminalsElseColumnsElse80) {
  const ColumnsVariable kept;
  // A terminal says its own width, whatever COLUMNS says.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 123;
  ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
  setenv("COLUMNS", "77", 1);
  EXPECT_EQ(TerminalColumns(terminal), 123);
  close(terminal);
  close(master);

  int pipe_[2];
  ASSERT_EQ(pipe(pipe_), 0);
  const struct {
    const char *columns;
    int width;
  } cases[] = {{"77", 77}, {nullptr, 80}, {"wide", 80}, {"0", 80}, {"-5", 80}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.columns ? c.columns : "unset");
    if (c.columns)
      setenv("COLUMNS", c.columns, 1);
    else
      unsetenv("COLUMNS");
    EXPECT_EQ(TerminalColumns(pipe_[1]), c.width);
  }
  close(pipe_[0]);
  close(pipe_[1]);
}

} // namespace
