#ifndef TESTS_SUPPORT_WALKEDBATCHTEST_H
#define TESTS_SUPPORT_WALKEDBATCHTEST_H

#include "tests/support/batchfoldertest.h"
#include "tests/support/batchprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/hiddenfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <vector>

// A test that runs tandem-batch again and again in a walk across the
// conditions under which its memory runs short, a few runs at once, each in
// a folder of its own. Whatever the condition, a run makes its anaglyphs or
// fails as itself: never killed, no temporary file left, the old output as
// it was. What a step of the walk is, and how a child is held to it, each
// test says.
class WalkedBatchTest : public BatchFolderTest {
protected:
  using Args = std::function<std::vector<std::string>(const std::string &run)>;
  using Prepare = std::function<void(const std::string &run)>;
  using Check = std::function<void(const std::string &run, int status)>;
  using GoesOn = std::function<bool(const std::string &run, int status)>;

  // A step of a walk and the status its run ended with, 128 + N for a run
  // killed by signal N.
  struct Walked {
    long step;
    int status;
  };

  static constexpr std::size_t kAtOnce = 4;
  inline static const std::string kOld = "the old output";

  // Starts tandem-batch with `args` in a child of this process, held to
  // `step` of the walk (0: unhindered); its error output goes to run/err.
  virtual pid_t Start(const std::string &run, long step,
                      std::vector<std::string> args) = 0;

  // Runs tandem-batch with `args` (from `argsIn(run)`) in a fresh folder
  // for every step of the walk; `prepare` fills the folder first and
  // `check` judges what the run left. Prints the walk.
  virtual void Walk(const std::string &name, const Args &argsIn,
                    const Prepare &prepare, const Check &check) = 0;

  // Runs tandem-batch with `args` unhindered; true when it succeeded.
  bool Unhindered(const std::vector<std::string> &args) {
    int waited = 0;
    waitpid(Start(folder, 0, args), &waited, 0);
    const int status = ShellStatus(waited);
    EXPECT_EQ(status, 0) << ReadBytes(Path("err"));
    return status == 0;
  }

  // Runs the walk's `steps` in turn, kAtOnce at a time, as Walk says;
  // `describe` names a step in the failures, and no step is started once
  // `goesOn` (when given) said of a run that the walk has gone far enough.
  // Gives each run's status in the order of the steps.
  std::vector<Walked>
  WalkSteps(const std::string &name, const std::vector<long> &steps,
            const std::function<std::string(long)> &describe,
            const Args &argsIn, const Prepare &prepare, const Check &check,
            const GoesOn &goesOn = nullptr) {
    std::vector<Walked> walked;
    std::map<pid_t, long> running;
    bool goingOn = true;
    const auto runFolder = [&](long step) {
      return Path("run-" + std::to_string(step));
    };
    const auto reap = [&] {
      int waited = 0;
      const pid_t done = wait(&waited);
      if (done < 0)
        return false;
      const long step = running.at(done);
      running.erase(done);
      const std::string run = runFolder(step);
      const int status = ShellStatus(waited);
      walked.push_back({step, status});
      SCOPED_TRACE(testing::Message()
                   << name << ", " << describe(step) << ", status " << status
                   << ": " << ReadBytes(run + "/err"));
      EXPECT_LT(status, 128);
      EXPECT_EQ(HiddenFiles(run), "");
      check(run, status);
      goingOn = goingOn && (!goesOn || goesOn(run, status));
      std::filesystem::remove_all(run);
      return true;
    };
    for (const long step : steps) {
      if (running.size() >= kAtOnce && !reap())
        break;
      if (!goingOn)
        break;
      const std::string run = runFolder(step);
      std::filesystem::create_directories(run);
      prepare(run);
      running[Start(run, step, argsIn(run))] = step;
    }
    while (!running.empty() && reap()) {
    }
    std::sort(walked.begin(), walked.end(),
              [](const Walked &a, const Walked &b) { return a.step < b.step; });
    return walked;
  }

  // The walks of the anaglyph of the TGA eyes `left` and `right` in each
  // output format, and of the same eyes as JPEG files: each run leaves the
  // anaglyph made unhindered or, where it fails, the old output.
  void WalkEachOutput(const std::string &left, const std::string &right) {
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
          [&](const std::string &run) {
            WriteBytes(run + "/" + pair.out, kOld);
          },
          [&](const std::string &run, int status) {
            const std::string out = ReadBytes(run + "/" + pair.out);
            if (status == 0) {
              EXPECT_TRUE(out == made) << "not the anaglyph made unhindered";
            } else {
              EXPECT_EQ(out, kOld);
            }
          });
    }
  }

  // The walk of a folder of pairs of the eyes `left` and `right` on two
  // workers: each output is the anaglyph made unhindered or the old one,
  // and the summary counts them.
  void WalkFolderOfPairs(const std::string &left, const std::string &right) {
    constexpr int kFolderPairs = 3;
    std::filesystem::create_directories(Path("in"));
    for (int i = 0; i < kFolderPairs; ++i) {
      std::filesystem::create_symlink(
          left, Path("in/p" + std::to_string(i) + "_L.tga"));
      std::filesystem::create_symlink(
          right, Path("in/p" + std::to_string(i) + "_R.tga"));
    }
    const auto outputOf = [](const std::string &out, int i) {
      return out + "/p" + std::to_string(i) + "_3D.tga";
    };
    const std::vector<std::string> folderArgs = {"--jobs", "2", "--dir",
                                                 Path("in")};
    std::vector<std::string> unhindered = folderArgs;
    unhindered.push_back(Path("made"));
    ASSERT_TRUE(Unhindered(unhindered));
    const std::string made = ReadBytes(outputOf(Path("made"), 0));
    Walk(
        "--dir",
        [&](const std::string &run) {
          std::vector<std::string> args = folderArgs;
          args.push_back(run + "/out");
          return args;
        },
        [&](const std::string &run) {
          std::filesystem::create_directories(run + "/out");
          for (int i = 0; i < kFolderPairs; ++i)
            WriteBytes(outputOf(run + "/out", i), kOld);
        },
        [&](const std::string &run, int status) {
          int renewed = 0;
          for (int i = 0; i < kFolderPairs; ++i) {
            const std::string out = ReadBytes(outputOf(run + "/out", i));
            EXPECT_TRUE(out == made || out == kOld)
                << "p" << i << " is damaged";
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
};

#endif
