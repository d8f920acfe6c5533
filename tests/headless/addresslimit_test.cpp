// tandem-batch under an address-space limit walked across the range where
// its allocations start to fail. The limit decides which allocation fails
// and on which thread: the main one, a band worker, a --dir worker or the
// thread that syncs a file. Whichever it is, the run makes its anaglyphs or
// fails as itself: never killed, no temporary file left, the old output as
// it was.

#include "tests/support/batchfoldertest.h"
#include "tests/support/filebytes.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kMiB = 1 << 20;
// Each thread's stack takes 8 MiB of the address space, so the limit decides
// how many threads start and how little is left for the ones that did: the
// allocations of the workers fail only where the rest is short of what they
// take for the rows of this wide picture, a band of some 256 KiB to 1 MiB in
// every 8 MiB. Steps of 256 KiB land in each band.
constexpr rlim_t kLowest = 16 * kMiB;
constexpr rlim_t kHighest = 72 * kMiB;
constexpr rlim_t kStep = kMiB / 4;
constexpr int kWidth = 16000;
constexpr int kHeight = 80;
// The children run on this many processors (or all there are, if fewer), so
// that the threads they start, and so where the limit bites, are the same
// on every machine.
constexpr int kProcessors = 4;
constexpr int kAtOnce = 4;
constexpr int kFolderPairs = 3;
const std::string kOld = "the old output";

struct Walked {
  rlim_t limit;
  int status;
};

class AddressLimitTest : public BatchFolderTest {
protected:
  void SetUp() override {
    BatchFolderTest::SetUp();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    CPU_ZERO(&processors);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < kProcessors;
         ++cpu)
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &processors);
        ++taken;
      }
  }

  // Starts tandem-batch in `run` with `args`, held to `limit` bytes of
  // address space (none for 0); its error output goes to run/err.
  pid_t Start(const std::string &run, const std::vector<std::string> &args,
              rlim_t limit) const {
    std::vector<std::string> store{TANDEM_BATCH};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &arg : store)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string err = run + "/err";
    const pid_t child = fork();
    if (child != 0)
      return child;
    const rlimit stack{8 * kMiB, 8 * kMiB};
    const rlimit noCore{0, 0};
    const rlimit space{limit, limit};
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = open("/dev/null", O_RDWR);
    if (errFile < 0 || nothing < 0 || dup2(nothing, 0) < 0 ||
        dup2(nothing, 1) < 0 || dup2(errFile, 2) < 0 ||
        sched_setaffinity(0, sizeof processors, &processors) != 0 ||
        setrlimit(RLIMIT_STACK, &stack) != 0 ||
        setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        (limit > 0 && setrlimit(RLIMIT_AS, &space) != 0))
      _exit(120);
    execv(argv[0], argv.data());
    _exit(121);
  }

  // Runs tandem-batch with `args` (from `argsIn(run)`) in a fresh folder for
  // every limit of the walk, a few at once; `prepare` fills the folder
  // first and `check` judges what the run left. Gives each limit's status,
  // 128 + N for a child killed by signal N.
  template <typename Args, typename Prepare, typename Check>
  std::vector<Walked> Walk(const std::string &name, Args argsIn,
                           Prepare prepare, Check check) {
    std::vector<Walked> walked;
    std::map<pid_t, rlim_t> running;
    const auto runFolder = [&](rlim_t limit) {
      return Path(name + "-" + std::to_string(limit >> 10));
    };
    const auto reap = [&] {
      int status = 0;
      const pid_t done = wait(&status);
      if (done < 0)
        return false;
      const rlim_t limit = running.at(done);
      running.erase(done);
      const int code =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      walked.push_back({limit, code});
      const std::string run = runFolder(limit);
      SCOPED_TRACE(testing::Message()
                   << name << " at " << (limit >> 10) << " KiB, status " << code
                   << ": " << ReadBytes(run + "/err"));
      EXPECT_LT(code, 128);
      check(run, code);
      fs::remove_all(run);
      return true;
    };
    for (rlim_t limit = kLowest; limit <= kHighest; limit += kStep) {
      if (running.size() >= kAtOnce && !reap())
        break;
      const std::string run = runFolder(limit);
      fs::create_directories(run);
      prepare(run);
      running[Start(run, argsIn(run), limit)] = limit;
    }
    while (!running.empty() && reap()) {
    }
    std::sort(
        walked.begin(), walked.end(),
        [](const Walked &a, const Walked &b) { return a.limit < b.limit; });
    return walked;
  }

  // Runs tandem-batch with `args` and no limit; true when it succeeded.
  bool Unlimited(const std::vector<std::string> &args) {
    int status = 0;
    waitpid(Start(folder, args, 0), &status, 0);
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(succeeded) << ReadBytes(folder + "/err");
    return succeeded;
  }

  // No file the run writes, whole or partial, is left under a hidden
  // temporary name.
  static void NothingHidden(const std::string &run) {
    for (const auto &entry : fs::recursive_directory_iterator(run))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }

  // The limits as ranges of one status: "16-21.25 MiB: 6, 21.5 MiB: 0".
  static std::string Table(const std::vector<Walked> &walked) {
    std::ostringstream table;
    const auto mib = [](rlim_t limit) { return limit / double(kMiB); };
    for (std::size_t i = 0; i < walked.size();) {
      std::size_t j = i;
      while (j + 1 < walked.size() && walked[j + 1].status == walked[i].status)
        ++j;
      table << (i ? ", " : "") << mib(walked[i].limit);
      if (j > i)
        table << "-" << mib(walked[j].limit);
      table << ": " << walked[i].status;
      i = j + 1;
    }
    return table.str();
  }

  cpu_set_t processors;
};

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

TEST_F(AddressLimitTest, EveryRunMakesItsAnaglyphOrFailsAsItself) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than "
                  "any of these limits";
#endif
  const std::string left = Write("l.tga", Eye(3));
  const std::string right = Write("r.tga", Eye(5));
  ASSERT_TRUE(
      Unlimited({"--split", left, right, Path("l.jpg"), Path("r.jpg")}));
  const struct {
    const char *name;
    std::string left;
    std::string right;
    std::string out;
  } pairs[] = {
      {"tga", left, right, "out.tga"},
      {"png", left, right, "out.png"},
      {"jpg", left, right, "out.jpg"},
      // Decoded side by side, the right eye on a thread of its own.
      {"jpeg eyes", Path("l.jpg"), Path("r.jpg"), "out.tga"},
  };
  for (const auto &pair : pairs) {
    ASSERT_TRUE(Unlimited({pair.left, pair.right, Path(pair.out)}));
    const std::string made = ReadBytes(Path(pair.out));
    const std::vector<Walked> walked = Walk(
        pair.name,
        [&](const std::string &run) {
          return std::vector<std::string>{pair.left, pair.right,
                                          run + "/" + pair.out};
        },
        [&](const std::string &run) { WriteBytes(run + "/" + pair.out, kOld); },
        [&](const std::string &run, int status) {
          NothingHidden(run);
          const std::string out = ReadBytes(run + "/" + pair.out);
          if (status == 0) {
            EXPECT_TRUE(out == made) << "not the anaglyph made without a limit";
          } else {
            EXPECT_EQ(out, kOld);
          }
        });
    std::printf("%s: %s\n", pair.name, Table(walked).c_str());
  }

  // A folder of pairs on two workers, each making its rows on two threads
  // and syncing its last file on a third.
  fs::create_directories(Path("in"));
  for (int i = 0; i < kFolderPairs; ++i) {
    fs::create_symlink(left, Path("in/p" + std::to_string(i) + "_L.tga"));
    fs::create_symlink(right, Path("in/p" + std::to_string(i) + "_R.tga"));
  }
  const std::vector<std::string> folderArgs = {"--jobs", "2", "--dir",
                                               Path("in")};
  std::vector<std::string> unlimited = folderArgs;
  unlimited.push_back(Path("made"));
  ASSERT_TRUE(Unlimited(unlimited));
  const std::string made = ReadBytes(Path("made/p0_3D.tga"));
  const auto outputOf = [](const std::string &run, int i) {
    return run + "/out/p" + std::to_string(i) + "_3D.tga";
  };
  const std::vector<Walked> walked = Walk(
      "dir",
      [&](const std::string &run) {
        std::vector<std::string> args = folderArgs;
        args.push_back(run + "/out");
        return args;
      },
      [&](const std::string &run) {
        fs::create_directories(run + "/out");
        for (int i = 0; i < kFolderPairs; ++i)
          WriteBytes(outputOf(run, i), kOld);
      },
      [&](const std::string &run, int status) {
        NothingHidden(run);
        int renewed = 0;
        for (int i = 0; i < kFolderPairs; ++i) {
          const std::string out = ReadBytes(outputOf(run, i));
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
  std::printf("--dir: %s\n", Table(walked).c_str());
}

} // namespace
