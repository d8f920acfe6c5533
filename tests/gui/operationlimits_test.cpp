// The window's load, build and save under an address-space limit walked
// across the sizes where each one's memory runs out, their rows shared out
// among threads: none may end the program; a load or a save that fails says
// so with its notice and leaves the picture, or the file, that was there; a
// build without the memory for its canvas shows nothing; and no temporary
// file is left behind.

#include "tests/gui/canvasholds.h"
#include "tests/gui/forkedwindow.h"
#include "tests/gui/loadedanaglyph.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/hiddenfiles.h"
#include "tests/support/outcomeranges.h"
#include "tests/support/procstatus.h"
#include "tests/support/shellstatus.h"
#include "tests/support/tgafixture.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr rlim_t kKiB = 1 << 10;
constexpr rlim_t kMiB = 1 << 20;
// The pictures' canvases take 5.6 MB each, mapped on two threads, and the
// operations make their rows on four, whose stacks take 8 MiB each: the walk
// goes past all of them, in steps smaller than any of their buffers.
constexpr rlim_t kHighest = 48 * kMiB;
constexpr rlim_t kStep = 256 * kKiB;
constexpr int kWidth = 1400;
constexpr int kHeight = 1000;

struct Walked {
  rlim_t extra;
  int status;
  std::string report;
};

class OperationLimitTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Four threads on every machine, so that the memory their stacks take,
    // and so where the limit bites, is the same everywhere.
    Pane()->work.threads = 4;
  }

  // Runs `operation` in a child of this process held to `extra` bytes of
  // address space more than it has; the child's report is the operation's
  // notices, one a line, then what `state` says of what it left.
  Walked Limited(rlim_t extra, const std::function<void(rlim_t)> &operation,
                 const std::function<std::string(rlim_t)> &state) {
    const std::string reportPath = FolderPath() + "/report";
    const pid_t child = ForkWindow();
    if (child == 0) {
      // Large blocks are mapped, as in a fresh process, not served from what
      // earlier operations gave back to the heap.
      mallopt(M_MMAP_THRESHOLD, 128 << 10);
      malloc_trim(0);
      const rlimit noCore{0, 0};
      const rlim_t now = static_cast<rlim_t>(ProcStatusBytes("VmSize"));
      const rlimit space{now + extra, RLIM_INFINITY};
      if (setrlimit(RLIMIT_CORE, &noCore) != 0 ||
          setrlimit(RLIMIT_AS, &space) != 0)
        _exit(120);
      vModalAnswers::Reset();
      operation(extra);
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_AS, &unlimited);
      std::string report;
      for (const std::string &text : NoticeTexts()) {
        report += text;
        report += '\n';
      }
      report += state(extra);
      _exit(WriteBytes(reportPath, report) ? 0 : 121);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Walked walked{extra, ShellStatus(status), ReadBytes(reportPath)};
    std::remove(reportPath.c_str());
    return walked;
  }

  // Every limit of the walk, each after `prepare`; `check` judges each
  // one's run.
  std::vector<Walked>
  Walk(const std::function<void(rlim_t extra)> &operation,
       const std::function<std::string(rlim_t extra)> &state,
       const std::function<void(const Walked &)> &check,
       const std::function<void(rlim_t extra)> &prepare = nullptr) {
    std::vector<Walked> walked;
    for (rlim_t extra = 0; extra <= kHighest; extra += kStep) {
      if (prepare)
        prepare(extra);
      walked.push_back(Limited(extra, operation, state));
      const Walked &run = walked.back();
      SCOPED_TRACE(testing::Message() << (extra >> 10) << " KiB more, status "
                                      << run.status << ": " << run.report);
      EXPECT_LT(run.status, 128);
      check(run);
      EXPECT_EQ(HiddenFiles(FolderPath()), "");
    }
    return walked;
  }

  // The walk as ranges of one outcome: "0-3.25 MiB more: 0 [notice|state]".
  static std::string Table(const std::vector<Walked> &walked) {
    std::vector<WalkedOutcome> table;
    for (const Walked &run : walked) {
      std::ostringstream mib;
      mib << run.extra / double(kMiB);
      std::string report = run.report;
      for (char &c : report)
        if (c == '\n')
          c = '|';
      table.push_back(
          {mib.str(), std::to_string(run.status) + " [" + report + "]"});
    }
    return OutcomeRanges(table);
  }
};

TEST_F(OperationLimitTest, LoadBuildAndSaveFailAsThemselves) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than "
                  "any of these limits";
#endif
  const TgaFixture older = ShadedPicture(600, 500, 7);
  const TgaFixture left = ShadedPicture(kWidth, kHeight, 3);
  const TgaFixture right = ShadedPicture(kWidth, kHeight, 5);
  const std::string leftPath = Write("l.tga", left);
  const std::string rightPath = Write("r.tga", right);

  // A load in place of an older picture of another size: the new one whole,
  // or the notice and the older one as it was.
  Load(idLoadLeft, Write("older.tga", older));
  const std::vector<Walked> loads =
      Walk([&](rlim_t) { Load(idLoadLeft, leftPath); },
           [&](rlim_t) {
             if (CanvasHolds(Pane()->leftCanvas.get(), left))
               return "new";
             return CanvasHolds(Pane()->leftCanvas.get(), older) &&
                            Pane()->imageWidth == older.width
                        ? "older"
                        : "neither";
           },
           [&](const Walked &run) {
             EXPECT_TRUE(run.report == "new" ||
                         run.report == "TGA size not supported!!!\nolder");
           });
  std::printf("load: %s\n", Table(loads).c_str());

  // A first build: the anaglyph in full, or, without the memory for its
  // canvas, nothing drawn.
  Load(idLoadLeft, leftPath);
  Load(idLoadRight, rightPath);
  LRMemoryDC anaglyph(kWidth, kHeight);
  ComposeLoaded(*Pane(), alignSettings, anaglyph);
  const std::vector<Walked> builds =
      Walk([&](rlim_t) { Press(idMake3D); },
           [&](rlim_t) {
             const LRMemoryDC *built = Pane()->anaglyphCanvas.get();
             if (!built || !built->HasStore())
               return "nothing";
             for (int y = 0; y < kHeight; ++y)
               if (std::memcmp(built->Row(y), anaglyph.Row(y),
                               kWidth * sizeof(vPixel)) != 0)
                 return "wrong";
             return "built";
           },
           [&](const Walked &run) {
             EXPECT_TRUE(run.report == "built" || run.report == "nothing");
           });
  std::printf("build: %s\n", Table(builds).c_str());

  // A save over an older file: the new file whole, or the notice and the
  // older file as it was. Each run saves to a file of its own, held against
  // what a save without a limit writes only after the walk, which would
  // leave the room its bands took in the heap.
  Press(idMake3D);
  const std::string earlier = "the earlier picture";
  const auto target = [&](rlim_t extra) {
    return FolderPath() + "/out" + std::to_string(extra >> 10) + ".tga";
  };
  const std::vector<Walked> saves =
      Walk([&](rlim_t extra) { Save(target(extra)); },
           [&](rlim_t extra) {
             return ReadBytes(target(extra)) == earlier ? "earlier" : "written";
           },
           [&](const Walked &run) {
             EXPECT_TRUE(run.report == "written" ||
                         run.report == "Error in data!!!\nearlier" ||
                         run.report == "Fill not Made!!!\nearlier");
           },
           [&](rlim_t extra) { WriteBytes(target(extra), earlier); });
  std::printf("save: %s\n", Table(saves).c_str());
  const std::string made = FolderPath() + "/made.tga";
  Save(made);
  ASSERT_EQ(NoticeTexts(), std::vector<std::string>{});
  const std::string expected = ReadBytes(made);
  for (const Walked &run : saves)
    if (run.report == "written") {
      EXPECT_TRUE(ReadBytes(target(run.extra)) == expected)
          << (run.extra >> 10) << " KiB more: not the file saved unlimited";
    }
}

} // namespace
