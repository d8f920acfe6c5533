// Every allocation that tandem-batch makes on a thread of its own (a band
// worker, the decoder of the second eye, a --dir worker, the thread that
// syncs a file, a wiggle's frame encoders), failed in turn: the run makes its
// anaglyphs or fails as itself, never killed, no temporary file left, the old
// output as it was.

#include "batch/batchmain.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/failingallocations.h"
#include "tests/support/filebytes.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using failingallocations::Counted;
using failingallocations::Failing;

// Wide enough rows that each picture is made in two bands.
constexpr int kWidth = 1200;
constexpr int kHeight = 500;
constexpr int kFolderPairs = 3;
constexpr int kAtOnce = 4;
// Far more allocations than the tool makes, should killed runs never tell.
constexpr long kMost = 5000;
const std::string kOld = "the old output";

TgaFixture Eye(int shade) {
  TgaFixture eye;
  eye.width = kWidth;
  eye.height = kHeight;
  eye.color = [shade](int x, int y) {
    return static_cast<std::uint32_t>((x * shade + y) & 0xFF) << 16 |
           static_cast<std::uint32_t>((x + y * shade) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x ^ y) & 0xFF);
  };
  return eye;
}

class ThreadAllocationsTest : public BatchFolderTest {
protected:
  // Whose allocations the walks fail.
  Counted counted = Counted::kOtherThreads;

  using Args = std::function<std::vector<std::string>(const std::string &)>;
  using Prepare = std::function<void(const std::string &run)>;
  using Check = std::function<void(const std::string &run, int status)>;

  // Starts the tool with `args` in a child of this process whose `nth`
  // allocation on a thread other than its main one fails, as `failing` says
  // (none for 0); its error output goes to run/err, and run/reached tells
  // that the tool made that many allocations there.
  static pid_t Start(const std::string &run, long nth, Failing failing,
                     std::vector<std::string> args,
                     Counted counted = Counted::kOtherThreads) {
    args.insert(args.begin(), "tandem-batch");
    std::vector<char *> argv;
    for (std::string &arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string err = run + "/err";
    const std::string reached = run + "/reached";
    const pid_t child = fork();
    if (child != 0)
      return child;
    const rlimit noCore{0, 0};
    if (setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        !std::freopen(err.c_str(), "w", stderr) ||
        std::setvbuf(stderr, nullptr, _IONBF, 0) != 0)
      _exit(120);
    if (nth > 0)
      failingallocations::Arm(nth, counted, failing);
    int status = 0;
    try {
      status = BatchMain(static_cast<int>(args.size()), argv.data());
    } catch (...) {
      // As the program ends when nothing catches what it throws.
      std::abort();
    }
    if (failingallocations::Disarm())
      WriteBytes(reached, "");
    std::fflush(stderr);
    _exit(status);
  }

  static int StatusOf(int waited) {
    return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
  }

  // Runs the tool with `args` unhindered; true when it succeeded.
  bool Unhindered(const std::vector<std::string> &args) {
    int waited = 0;
    waitpid(Start(folder, 0, Failing::kOnce, args), &waited, 0);
    EXPECT_EQ(StatusOf(waited), 0) << ReadBytes(Path("err"));
    return StatusOf(waited) == 0;
  }

  // Fails each allocation in turn, alone and with every later one, a few
  // runs at once, each in a folder of its own that `prepare` fills, until
  // the tool makes fewer; `check` judges what each run left. Prints each
  // allocation's status.
  void Walk(const std::string &name, const Args &argsIn, const Prepare &prepare,
            const Check &check) {
    Walk(name + ", one failing", Failing::kOnce, argsIn, prepare, check);
    Walk(name + ", all from one on", Failing::kFromThenOn, argsIn, prepare,
         check);
  }

  void Walk(const std::string &name, Failing failing, const Args &argsIn,
            const Prepare &prepare, const Check &check) {
    std::map<long, int> statuses;
    std::map<pid_t, long> running;
    bool past = false;
    const auto runFolder = [&](long nth) {
      return Path("run-" + std::to_string(nth));
    };
    const auto reap = [&] {
      int waited = 0;
      const pid_t done = wait(&waited);
      if (done < 0)
        return false;
      const long nth = running.at(done);
      running.erase(done);
      const std::string run = runFolder(nth);
      const int status = StatusOf(waited);
      statuses[nth] = status;
      past = past || (status < 128 && !fs::exists(run + "/reached"));
      SCOPED_TRACE(testing::Message()
                   << name << ", allocation " << nth << " failed, status "
                   << status << ": " << ReadBytes(run + "/err"));
      EXPECT_LT(status, 128);
      for (const auto &entry : fs::recursive_directory_iterator(run))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
      check(run, status);
      fs::remove_all(run);
      return true;
    };
    for (long nth = 1; nth <= kMost && !past; ++nth) {
      if (running.size() >= kAtOnce && !reap())
        break;
      const std::string run = runFolder(nth);
      fs::create_directories(run);
      prepare(run);
      running[Start(run, nth, failing, argsIn(run), counted)] = nth;
    }
    while (!running.empty() && reap()) {
    }
    std::string table;
    for (auto at = statuses.begin(); at != statuses.end();) {
      auto last = at;
      while (std::next(last) != statuses.end() &&
             std::next(last)->second == at->second)
        ++last;
      if (!table.empty())
        table += ", ";
      table += std::to_string(at->first);
      if (last != at)
        table.append("-").append(std::to_string(last->first));
      table.append(": ").append(std::to_string(at->second));
      at = std::next(last);
    }
    std::printf("%s: %s\n", name.c_str(), table.c_str());
  }
};

TEST_F(ThreadAllocationsTest, EveryRunMakesItsAnaglyphOrFailsAsItself) {
  if (!failingallocations::kAvailable)
    GTEST_SKIP() << "the address sanitizer's operator new is not replaced";
  const std::string left = Write("l.tga", Eye(3));
  const std::string right = Write("r.tga", Eye(5));
  ASSERT_TRUE(
      Unhindered({"--split", left, right, Path("l.jpg"), Path("r.jpg")}));
  const struct {
    const char *name;
    std::string left;
    std::string right;
    std::string out;
    std::vector<std::string> options = {};
  } pairs[] = {
      {"tga", left, right, "out.tga"},
      {"png", left, right, "out.png"},
      {"jpg", left, right, "out.jpg"},
      // Decoded side by side, the right eye on a thread of its own.
      {"jpeg eyes", Path("l.jpg"), Path("r.jpg"), "out.tga"},
      // The frames encoded, mapped and compressed on threads of their own.
      {"webp wiggle", left, right, "out.webp", {"--layout", "wiggle"}},
      {"gif wiggle",
       left,
       right,
       "out.gif",
       {"--layout", "wiggle", "--frames", "3"}},
  };
  for (const auto &pair : pairs) {
    const auto with = [&](std::vector<std::string> args) {
      args.insert(args.begin(), pair.options.begin(), pair.options.end());
      return args;
    };
    ASSERT_TRUE(Unhindered(with({pair.left, pair.right, Path(pair.out)})));
    const std::string made = ReadBytes(Path(pair.out));
    Walk(
        pair.name,
        [&](const std::string &run) {
          return with({pair.left, pair.right, run + "/" + pair.out});
        },
        [&](const std::string &run) { WriteBytes(run + "/" + pair.out, kOld); },
        [&](const std::string &run, int status) {
          const std::string out = ReadBytes(run + "/" + pair.out);
          if (status == 0) {
            EXPECT_TRUE(out == made) << "not the anaglyph made unhindered";
          } else {
            EXPECT_EQ(out, kOld);
          }
        });
  }

  // A folder of pairs on two workers, one of which syncs a file while it
  // makes its next pair.
  fs::create_directories(Path("in"));
  for (int i = 0; i < kFolderPairs; ++i) {
    fs::create_symlink(left, Path("in/p" + std::to_string(i) + "_L.tga"));
    fs::create_symlink(right, Path("in/p" + std::to_string(i) + "_R.tga"));
  }
  const auto outputOf = [](const std::string &out, int i) {
    return out + "/p" + std::to_string(i) + "_3D.tga";
  };
  ASSERT_TRUE(Unhindered({"--dir", Path("in"), Path("made")}));
  const std::string made = ReadBytes(outputOf(Path("made"), 0));
  Walk(
      "--dir",
      [&](const std::string &run) {
        return std::vector<std::string>{"--jobs", "2", "--dir", Path("in"),
                                        run + "/out"};
      },
      [&](const std::string &run) {
        fs::create_directories(run + "/out");
        for (int i = 0; i < kFolderPairs; ++i)
          WriteBytes(outputOf(run + "/out", i), kOld);
      },
      [&](const std::string &run, int status) {
        int renewed = 0;
        for (int i = 0; i < kFolderPairs; ++i) {
          const std::string out = ReadBytes(outputOf(run + "/out", i));
          EXPECT_TRUE(out == made || out == kOld) << "p" << i << " is damaged";
          renewed += out == made;
        }
        EXPECT_TRUE(Has(ReadBytes(run + "/err"),
                        std::to_string(renewed) + " made, " +
                            std::to_string(kFolderPairs - renewed) +
                            " failed"));
        if (status == 0) {
          EXPECT_EQ(renewed, kFolderPairs);
        }
      });
}

// The same for the allocations of the main thread, which reads the command
// line, finds the pairs, writes the files and sums up: a run that cannot go
// on says so and ends with the memory status.
TEST_F(ThreadAllocationsTest, EveryAllocationOfTheMainThreadFailsAsItself) {
  if (!failingallocations::kAvailable)
    GTEST_SKIP() << "the address sanitizer's operator new is not replaced";
  counted = Counted::kThisThread;
  const std::string left = Write("l.tga", Eye(3));
  const std::string right = Write("r.tga", Eye(5));
  fs::create_directories(Path("in"));
  fs::create_symlink(left, Path("in/p_L.tga"));
  fs::create_symlink(right, Path("in/p_R.tga"));
  ASSERT_TRUE(Unhindered({left, right, Path("one.tga")}));
  ASSERT_TRUE(Unhindered({"--dir", Path("in"), Path("made")}));
  ASSERT_TRUE(Unhindered(
      {"--layout", "wiggle", "--frames", "3", left, right, Path("one.gif")}));
  const std::map<std::string, std::string> made = {
      {"out.tga", ReadBytes(Path("one.tga"))},
      {"out/p_3D.tga", ReadBytes(Path("one.tga"))},
      {"out.gif", ReadBytes(Path("one.gif"))}};
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string out;
  } runs[] = {
      {"main thread, one pair", {left, right}, "out.tga"},
      {"main thread, --dir", {"--dir", Path("in")}, "out/p_3D.tga"},
      {"main thread, gif wiggle",
       {"--layout", "wiggle", "--frames", "3", left, right},
       "out.gif"},
  };
  for (const auto &run : runs)
    Walk(
        run.name,
        [&](const std::string &folder) {
          std::vector<std::string> args = run.args;
          args.push_back(folder + "/" +
                         (run.out.starts_with("out/") ? "out" : run.out));
          return args;
        },
        [&](const std::string &folder) {
          fs::create_directories(folder + "/out");
          WriteBytes(folder + "/" + run.out, kOld);
        },
        [&](const std::string &folder, int status) {
          const std::string out = ReadBytes(folder + "/" + run.out);
          const std::string &unhindered = made.at(run.out);
          EXPECT_TRUE(out == unhindered || out == kOld)
              << "the output is damaged";
          if (status == 0) {
            EXPECT_TRUE(out == unhindered)
                << "not the anaglyph made unhindered";
          }
        });
}

} // namespace
