#include "batch/progressbar.h"

#include <string>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

} // namespace

ProgressBar::ProgressBar(std::FILE *out, int total)
    : out(out), total(total), shown(isatty(fileno(out)) == 1) {}

void ProgressBar::Show(int done) {
  if (!shown)
    return;
  const long seconds =
      static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::steady_clock::now() - start)
                            .count());
  const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
  const std::string bar =
      std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(out, "\r[%s] %d/%d pairs  %ld:%02ld ", bar.c_str(), done, total,
               seconds / 60, seconds % 60);
  std::fflush(out);
}

void ProgressBar::Erase() {
  if (!shown)
    return;
  std::fprintf(out, "\r%*s\r", kBarWidth + 40, "");
  std::fflush(out);
}
