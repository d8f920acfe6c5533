// Every allocation of the window's load, build and save, failed in turn on
// the thread that runs them, their rows shared out among threads: none may
// end the program; a load that fails says so and leaves the older picture,
// or no picture for that eye, never half of one; a build ends with the
// anaglyph or with nothing drawn; a save that fails says so and leaves the
// older file, and no temporary file.

#include "tests/gui/canvasholds.h"
#include "tests/gui/forkedwindow.h"
#include "tests/gui/loadedanaglyph.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/failingallocations.h"
#include "tests/support/filebytes.h"
#include "tests/support/hiddenfiles.h"
#include "tests/support/outcomeranges.h"
#include "tests/support/shellstatus.h"
#include "tests/support/tgafixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using failingallocations::Counted;
using failingallocations::Failing;

// Far more allocations than an operation makes, should killed runs never
// tell.
constexpr long kMost = 2000;
constexpr int kWidth = 1400;
constexpr int kHeight = 1000;

class OperationAllocationTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    Pane()->work.threads = 4;
  }

  // Runs `operation` (which gives the operation's code) in a child of this
  // process whose `nth` allocation on this thread fails, as `failing` says;
  // the child reports
  // the code and what `state` says of what it left. The status is 128 + N
  // for a child killed by signal N; `reached` tells whether the operation
  // made that many allocations.
  int FailingNth(long nth, Failing failing,
                 const std::function<int()> &operation,
                 const std::function<std::string(int code)> &state,
                 std::string &report, bool &reached) {
    const std::string reportPath = FolderPath() + "/report";
    std::remove(reportPath.c_str());
    const pid_t child = ForkWindow();
    if (child == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      failingallocations::Arm(nth, Counted::kThisThread, failing);
      int code = -1;
      try {
        code = operation();
      } catch (...) {
        // As the program ends when nothing catches what it throws.
        std::abort();
      }
      const bool failed = failingallocations::Disarm();
      _exit(WriteBytes(reportPath, (failed ? "reached " : "") + state(code))
                ? 0
                : 121);
    }
    int status = 0;
    waitpid(child, &status, 0);
    report = ReadBytes(reportPath);
    reached = report.rfind("reached ", 0) == 0;
    if (reached)
      report.erase(0, 8);
    std::remove(reportPath.c_str());
    return ShellStatus(status);
  }

  // Fails each allocation in turn, alone and with every later one, until
  // the operation makes fewer; `check` judges each report. Prints the walk
  // as ranges of one outcome.
  void Walk(const std::string &name, const std::function<int()> &operation,
            const std::function<std::string(int code)> &state,
            const std::function<void(const std::string &report)> &check) {
    Walk(name + ", one failing", Failing::kOnce, operation, state, check);
    Walk(name + ", all from one on", Failing::kFromThenOn, operation, state,
         check);
  }

  void Walk(const std::string &name, Failing failing,
            const std::function<int()> &operation,
            const std::function<std::string(int code)> &state,
            const std::function<void(const std::string &report)> &check) {
    std::vector<WalkedOutcome> table;
    for (long nth = 1; nth <= kMost; ++nth) {
      std::string report;
      bool reached = false;
      const int status =
          FailingNth(nth, failing, operation, state, report, reached);
      SCOPED_TRACE(testing::Message()
                   << name << ", allocation " << nth << " failed, status "
                   << status << ": " << report);
      EXPECT_LT(status, 128);
      EXPECT_EQ(HiddenFiles(FolderPath()), "");
      check(report);
      table.push_back(
          {std::to_string(nth), std::to_string(status) + " [" + report + "]"});
      if (!reached && status < 128)
        break;
    }
    std::printf("%s: %s\n", name.c_str(), OutcomeRanges(table).c_str());
  }
};

TEST_F(OperationAllocationTest, LoadBuildAndSaveFailAsThemselves) {
  if (!failingallocations::kAvailable)
    GTEST_SKIP() << "the address sanitizer's operator new is not replaced";
  const TgaFixture older = ShadedPicture(600, 500, 7);
  const TgaFixture left = ShadedPicture(kWidth, kHeight, 3);
  const TgaFixture right = ShadedPicture(kWidth, kHeight, 5);
  const std::string leftPath = Write("l.tga", left);
  const std::string rightPath = Write("r.tga", right);
  TandemCanvasPane &pane = *Pane();

  // A load in place of an older picture of another size, the last loaded.
  Load(idLoadLeft, Write("older.tga", older));
  Walk(
      "load",
      [&] {
        pane.viewMode = kViewLeft;
        return pane.LoadTGA(leftPath.c_str());
      },
      [&](int code) {
        const bool lastIsOlder = pane.header.width == older.width;
        if (code == 0)
          return std::string(CanvasHolds(pane.leftCanvas.get(), left) &&
                                     pane.leftHeader.width == kWidth &&
                                     !lastIsOlder
                                 ? "0 new"
                                 : "0 wrong");
        if (pane.leftHeader.width == older.width &&
            CanvasHolds(pane.leftCanvas.get(), older) && lastIsOlder)
          return std::to_string(code) + " older";
        return std::to_string(code) +
               (pane.leftHeader.width == 0 && lastIsOlder ? " none" : " half");
      },
      [](const std::string &report) {
        EXPECT_TRUE(report == "0 new" || report == "4 older" ||
                    report == "4 none");
      });

  // A first build, and one over an anaglyph of another size.
  Load(idLoadLeft, leftPath);
  Load(idLoadRight, rightPath);
  LRMemoryDC anaglyph(kWidth, kHeight);
  ComposeLoaded(pane, alignSettings, anaglyph);
  const auto built = [&](int code) {
    const std::string said = std::to_string(code);
    LRMemoryDC &canvas = *pane.anaglyphCanvas;
    if (!canvas.HasStore())
      return said + " nothing";
    bool same = canvas.Width() == kWidth && canvas.Height() == kHeight;
    bool white = true;
    for (int y = 0; y < canvas.Height(); ++y) {
      same = same && std::memcmp(canvas.Row(y), anaglyph.Row(y),
                                 kWidth * sizeof(vPixel)) == 0;
      for (int x = 0; x < canvas.Width(); ++x)
        white = white && canvas.Row(y)[x] == vPackPixel(255, 255, 255);
    }
    return said + (same ? " built" : white ? " nothing" : " half");
  };
  for (const bool over : {false, true}) {
    if (over)
      Press(idMake3D);
    Walk(
        over ? "rebuild" : "build", [&] { return pane.Make3D(); }, built,
        [](const std::string &report) {
          EXPECT_TRUE(report == "0 built" || report == "0 nothing");
        });
  }

  // A save over an older file.
  const std::string target = FolderPath() + "/out.tga";
  const std::string made = FolderPath() + "/made.tga";
  ASSERT_EQ(pane.SaveTGA(made.c_str()), 0);
  const std::string expected = ReadBytes(made);
  const std::string earlier = "the earlier picture";
  WriteBytes(target, earlier);
  Walk(
      "save", [&] { return pane.SaveTGA(target.c_str()); },
      [&](int code) {
        const std::string saved = ReadBytes(target);
        return std::to_string(code) + (saved == expected  ? " new"
                                       : saved == earlier ? " earlier"
                                                          : " damaged");
      },
      [&](const std::string &report) {
        EXPECT_TRUE(report == "0 new" || report == "1 earlier" ||
                    report == "2 earlier");
        WriteBytes(target, earlier);
      });
}

} // namespace
