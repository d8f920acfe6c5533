/*
 * Interrupts a folder run of tandem-batch at random moments and checks what is left in its output
 * folder. Undisturbed runs first give the expected bytes of every file. Four threads then take
 * moments from a shared list; for each, the tool is spawned, its output folder is watched through
 * inotify, and the signal is sent once enough events and busy work have passed. When the process
 * has been reaped, each file in the folder is sorted into leftover, broken or whole. The runners
 * only record endings; the main thread judges them after joining.
 */
#include "tests/support/batchprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 12;
// Runs for each pair of signal and format: 12 x 3 signals x 2 formats makes 72 interrupted runs.
constexpr int kRunsPerCase = 12;
constexpr int kRunsAtOnce = 4;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char *kFormats[] = {"tga", "jpeg"};
// Up to about a tenth of a millisecond of the test's own work after the
// chosen event, so that the signal also lands between the tool's steps.
constexpr unsigned kMostSpins = 100000;

// One run of the tool on the folder, signalled at a chosen moment.
struct Moment {
  int signal = 0;
  const char *format = "";
  // The signal follows this many creations and renames in OUTDIR after the
  // first temporary file appeared, and then `spins` steps of busy work.
  int events = 0;
  unsigned spins = 0;
};

// What one run came to. `status` is the raw wait status, to be read with the WIF macros, and stays
// -1 if nothing was reaped.
struct Ending {
  Moment moment;
  int status = -1;
  // False when the watch or the process handle could not be had; the run then says nothing about
  // signals.
  bool started = true;
  std::vector<std::string> leftovers;
  std::vector<std::string> broken;
  // Files equal to the expected ones byte for byte. An interrupted run may have fewer than kPairs,
  // which is no failure.
  int whole = 0;
  // The tool's threads that did not block the signals when it was sent.
  int takingSignals = 0;
};

std::string Describe(const Ending &ending) {
  return std::string(strsignal(ending.moment.signal)) + ", " +
         ending.moment.format + ", after " +
         std::to_string(ending.moment.events) + " events and " +
         std::to_string(ending.moment.spins) + " spins";
}

// Starts the tool with its standard error in `log` and returns without waiting. The caller must
// reap the returned process with waitpid; -1 means that none was started.
pid_t Spawn(const std::vector<std::string> &args, const std::string &log) {
  std::vector<std::string> store{TANDEM_BATCH};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char *> argv = ArgvOf(store);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Counts the temporary files made and the files renamed into `watch`'s
// folder; false once there is nothing more to read now.
bool CountEvents(int watch, bool &saving, int &events) {
  // Room for one event with the longest file name, 255 bytes and its terminator; a shorter buffer
  // could make read fail. The alignment is for the cast below.
  alignas(inotify_event) char buffer[sizeof(inotify_event) + 256];
  // The descriptor is a blocking one, so this is to be called only after poll has reported it
  // readable.
  const ssize_t length = read(watch, buffer, sizeof buffer);
  if (length <= 0)
    return false;
  for (const char *at = buffer; at < buffer + length;) {
    const auto *event = reinterpret_cast<const inotify_event *>(at);
    const bool temporary =
        (event->mask & IN_CREATE) && event->len > 0 && event->name[0] == '.';
    // Counted before `saving` is updated, so the first temporary file opens the count without
    // being in it: create, rename, create gives 2 events.
    if (saving && (temporary || (event->mask & IN_MOVED_TO)))
      ++events;
    saving = saving || temporary;
    // Records vary in length: `len` covers the name with its padding, and is what leads to the
    // next record.
    at += sizeof(inotify_event) + event->len;
  }
  return true;
}

// How many of the process's threads, other than its first, would take one
// of kSignals: the tool leaves them to its first thread. A thread that is
// ending, which takes no signal, shows no threads in its process.
int ThreadsTakingSignals(pid_t pid) {
  // Bit n - 1 stands for signal n, as in the kernel's SigBlk: signals 1, 2 and 15 give 0x4003.
  unsigned long long signals = 0;
  for (const int signal : kSignals)
    signals |= 1ull << (signal - 1);
  int taking = 0;
  // With an error code, a process that ends during the walk stops the loop instead of throwing.
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (fs::directory_iterator task(tasks, error), end; !error && task != end;
       task.increment(error)) {
    // The first thread's id is the process id.
    if (task->path().filename() == std::to_string(pid))
      continue;
    std::ifstream status(task->path() / "status");
    bool inProcess = false;
    for (std::string line; std::getline(status, line);) {
      // The kernel writes Threads before SigBlk, so `inProcess` is already settled when the mask
      // is read.
      if (line.rfind("Threads:", 0) == 0)
        inProcess = std::stoi(line.substr(8)) > 0;
      if (line.rfind("SigBlk:", 0) == 0 && inProcess &&
          (std::stoull(line.substr(7), nullptr, 16) & signals) != signals)
        ++taking;
    }
  }
  return taking;
}

// tandem-batch --dir on an interrupted run of its own: signalled once its
// first temporary file has appeared and the moment's events and spins have
// passed, unless it ends first.
class FolderSignalsTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "foldersignals.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    fs::create_directory(In());
    for (int i = 0; i < kPairs; ++i) {
      TgaFixture eye;
      // Widths from 320 to 331 and colours that depend on `i` make the pairs differ from one
      // another.
      eye.width = 320 + i;
      eye.height = 240;
      eye.color = [i](int x, int y) {
        return static_cast<std::uint32_t>((x * 7 + i * 30) << 16 |
                                          (y * 5) << 8 | ((x ^ y) & 0xFF));
      };
      const std::string name = In() + "/p" + std::to_string(i);
      ASSERT_TRUE(eye.Write(name + "_L.tga"));
      eye.color = [i](int x, int y) {
        return static_cast<std::uint32_t>((y * 3) << 16 | (x + i) << 8 |
                                          ((x * y) & 0xFF));
      };
      ASSERT_TRUE(eye.Write(name + "_R.tga"));
    }
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string In() const { return folder + "/in"; }
  std::vector<std::string> Args(const char *format,
                                const std::string &out) const {
    return {"--dir", In(), out, "--format", format, "--jobs", "4", "--colored"};
  }

  // The files a run that is not interrupted makes, by name.
  std::map<std::string, std::string> Expected(const char *format) const {
    const std::string out = folder + "/expected-" + format;
    const pid_t pid = Spawn(Args(format, out), out + ".log");
    int status = -1;
    // Returned empty when the run fails, which the test's check of the count catches.
    std::map<std::string, std::string> files;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0)
      return files;
    for (const auto &entry : fs::directory_iterator(out))
      files[entry.path().filename()] = ReadBytes(entry.path());
    return files;
  }

  Ending Interrupt(const Moment &moment, const std::string &out,
                   const std::map<std::string, std::string> &expected) const {
    Ending ending;
    ending.moment = moment;
    // The order matters: the folder must exist to be watched, and the watch must stand before the
    // tool starts, or its first events would be missed.
    fs::create_directory(out);
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, out.c_str(), IN_CREATE | IN_MOVED_TO);
    const pid_t pid = Spawn(Args(moment.format, out), out + ".log");
    // A pidfd turns readable when the process ends, so one poll can wait for both the folder's
    // events and the tool's end.
    const int exited =
        pid < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ending.started = watch >= 0 && exited >= 0;
    bool saving = false;
    int events = 0;
    pollfd waits[] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
    while (ending.started && poll(waits, 2, -1) >= 0 &&
           !(waits[1].revents & POLLIN)) {
      if (!(waits[0].revents & POLLIN) || !CountEvents(watch, saving, events))
        continue;
      // One read can bring several events, so the count may pass the chosen one; hence not a test
      // for equality.
      if (!saving || events < moment.events)
        continue;
      // Volatile keeps the compiler from dropping the loop, whose result is unused.
      volatile unsigned work = 0;
      for (unsigned spin = 0; spin < moment.spins; ++spin)
        work = work + spin;
      // Looked up before the signal is sent, as the threads may be gone afterwards.
      ending.takingSignals = ThreadsTakingSignals(pid);
      // The child has not been reaped yet, so its id cannot have passed to another process, even
      // if it has just ended.
      kill(pid, moment.signal);
      break;
    }
    // The folder is read only after this, when the tool can no longer change it.
    if (pid >= 0)
      waitpid(pid, &ending.status, 0);
    close(exited);
    close(watch);
    for (const auto &entry : fs::directory_iterator(out)) {
      const std::string name = entry.path().filename();
      if (name.front() == '.')
        ending.leftovers.push_back(name);
      else if (!expected.count(name) ||
               ReadBytes(entry.path()) != expected.at(name))
        ending.broken.push_back(name);
      else
        ++ending.whole;
    }
    // The runner uses the same folder for its next moment, so nothing may stay to be counted
    // twice.
    fs::remove_all(out);
    fs::remove(out + ".log");
    return ending;
  }

  std::string folder;
};

TEST_F(FolderSignalsTest, SignalAtAnyMomentLeavesNoTemporaryFile) {
  std::map<std::string, std::map<std::string, std::string>> expected;
  for (const char *format : kFormats) {
    expected[format] = Expected(format);
    ASSERT_EQ(expected[format].size(), static_cast<std::size_t>(kPairs))
        << format;
  }

  // A new seed each time varies the moments; a failure shows it, so that the same list can be
  // drawn again, though not the same timing.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // With one temporary file and one rename for each of 12 pairs there are 24 events; the first
  // creation is not counted, which leaves 23 as the highest.
  std::uniform_int_distribution<int> events(0, 2 * kPairs - 1);
  std::uniform_int_distribution<unsigned> spins(0, kMostSpins);
  std::vector<Moment> moments;
  for (int run = 0; run < kRunsPerCase; ++run)
    for (const int signal : kSignals)
      for (const char *format : kFormats)
        moments.push_back({signal, format, events(random), spins(random)});

  // Sized beforehand, so that each runner writes to elements of its own and the vector never
  // moves.
  std::vector<Ending> endings(moments.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> runners;
  for (int i = 0; i < kRunsAtOnce; ++i)
    runners.emplace_back([&, i] {
      const std::string out = folder + "/out" + std::to_string(i);
      // The atomic increment gives each index to one runner only; a runner stops at the first
      // index past the end.
      for (std::size_t run = next++; run < moments.size(); run = next++)
        endings[run] =
            Interrupt(moments[run], out, expected[moments[run].format]);
    });
  for (std::thread &runner : runners)
    runner.join();

  int signalled = 0, finished = 0, leftovers = 0, untidy = 0, whole = 0;
  for (const Ending &ending : endings) {
    SCOPED_TRACE(Describe(ending));
    ASSERT_TRUE(ending.started);
    const int signal = ending.moment.signal;
    // Dying by the signal itself is asked for, not exiting with some status of the tool's own. The
    // other ending allowed is a normal exit with 0, for a run that finished first.
    const bool ended =
        WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == signal;
    const bool done =
        WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0;
    EXPECT_TRUE(ended || done) << "wait status " << ending.status;
    signalled += ended;
    finished += done;
    leftovers += static_cast<int>(ending.leftovers.size());
    // Counts runs, where `leftovers` counts files: one run leaving 3 files adds 1 here and 3
    // there.
    untidy += !ending.leftovers.empty();
    whole += ending.whole;
    EXPECT_EQ(ending.takingSignals, 0) << "threads that may take the signal";
    for (const std::string &name : ending.leftovers)
      ADD_FAILURE() << "left behind: " << name;
    for (const std::string &name : ending.broken)
      ADD_FAILURE() << "not the whole anaglyph: " << name;
  }
  std::printf("%zu runs: %d ended by their signal, %d finished first; %d "
              "anaglyphs made whole; %d temporary files left by %d runs\n",
              endings.size(), signalled, finished, whole, leftovers, untidy);
}

} // namespace
