#include "batch/progressbar.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kDefaultColumns = 80;
// The bar's own width, between its brackets, at most and at least; a
// terminal too narrow for the shortest shows the figures alone.
constexpr int kLongestBar = 50;
constexpr int kShortestBar = 10;
// The pairs done before the rest's time is guessed from them.
constexpr int kFewPairs = 3;

std::string MinutesAndSeconds(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

} // namespace

int TerminalColumns(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  if (const char *columns = std::getenv("COLUMNS")) {
    char *end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && value > 0 && value <= 10000)
      return static_cast<int>(value);
  }
  return kDefaultColumns;
}

ProgressBar::ProgressBar(std::FILE *out, int total)
    : out(out), total(total), shown(isatty(fileno(out)) == 1), columns(0),
      now(Clock::now), start(Clock::now()) {}

ProgressBar::ProgressBar(std::FILE *out, int total, int columns,
                         std::function<Clock::time_point()> now)
    : out(out), total(total), shown(true), columns(columns),
      now(std::move(now)), start(this->now()) {}

void ProgressBar::Show(int done) {
  if (!shown)
    return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(now() - start)
          .count();
  char counted[64];
  std::snprintf(counted, sizeof counted, " %d/%d pairs  ", done, total);
  std::string figures =
      counted + MinutesAndSeconds(static_cast<long>(elapsed / 1000));
  if (done >= kFewPairs && done < total) {
    // At the pace so far, rounded up to a second: the estimate does not
    // promise the end too soon.
    const long long left =
        (static_cast<long long>(elapsed) * (total - done) + 1000LL * done - 1) /
        (1000LL * done);
    figures +=
        ", about " + MinutesAndSeconds(static_cast<long>(left)) + " left";
  }
  // The last column is left free: a line that fills it wraps on some
  // terminals, and the carriage return no longer goes back over it.
  const int width = (columns > 0 ? columns : TerminalColumns(fileno(out))) - 1;
  const int room = width - static_cast<int>(figures.size()) - 2;
  std::string line;
  if (room >= kShortestBar) {
    const int bar = std::min(room, kLongestBar);
    const int filled =
        total > 0 ? static_cast<int>(static_cast<long long>(done) * bar / total)
                  : bar;
    line.assign(1, '[');
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar - filled), '.');
    line += ']';
  }
  line += figures;
  if (static_cast<int>(line.size()) > width)
    line.resize(static_cast<std::size_t>(std::max(width, 0)));
  // Spaces over what the last line had beyond this one.
  const int previous = length;
  length = static_cast<int>(line.size());
  std::fprintf(out, "\r%s%*s", line.c_str(), std::max(previous - length, 0),
               "");
  std::fflush(out);
}

void ProgressBar::Erase() {
  if (!shown)
    return;
  std::fprintf(out, "\r%*s\r", length, "");
  std::fflush(out);
  length = 0;
}
