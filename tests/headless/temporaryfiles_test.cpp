#include "platform/atomicfile.h"
#include "platform/temporaryfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSavers = 3;

class TemporaryFilesTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "temporaryfiles.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    fs::remove_all(folder);
  }

  int Entries() const {
    return static_cast<int>(std::distance(fs::directory_iterator(folder),
                                          fs::directory_iterator()));
  }

  // A child process whose savers write big files slowly, the way a batch run
  // with several workers does, until the test ends it.
  void StartSaving(bool ignoreHangUp) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child != 0)
      return;
    if (ignoreHangUp)
      std::signal(SIGHUP, SIG_IGN);
    if (!RemoveTemporaryFilesOnSignals({SIGINT, SIGTERM, SIGHUP}))
      _exit(3);
    std::vector<std::thread> savers;
    for (int i = 0; i < kSavers; ++i)
      savers.emplace_back([this, i] {
        AtomicFileWriter writer;
        const std::string path = folder + "/" + std::to_string(i) + ".tga";
        if (!writer.Open(path.c_str()))
          _exit(4);
        const std::string chunk(4096, 'p');
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end &&
               writer.Write(chunk.data(), chunk.size()))
          std::this_thread::sleep_for(1ms);
      });
    for (std::thread &saver : savers)
      saver.join();
    _exit(0);
  }

  bool AllSaving() const {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (Entries() < kSavers && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
    return Entries() == kSavers;
  }

  // Whether the kernel throws the signal away for the child: then sending it
  // changes nothing, at once.
  bool ChildIgnores(int signal) const {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigIgn:", 0) == 0)
        return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
  }

  // The signal that ended the child, 0 if it exited or is still running.
  int EndedBy() {
    int status = 0;
    if (waitpid(child, &status, 0) != child)
      return 0;
    child = 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  std::string folder;
  pid_t child = 0;
};

TEST_F(TemporaryFilesTest, SignalRemovesEveryTemporaryFileAndEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    StartSaving(false);
    ASSERT_TRUE(AllSaving());
    ASSERT_EQ(kill(child, signal), 0);
    EXPECT_EQ(EndedBy(), signal) << "a shell reports 128 + " << signal;
    EXPECT_EQ(Entries(), 0) << "temporary files left";
  }
}

// A library that gives up ends the process with exit() from any thread,
// while the other threads are saving.
TEST_F(TemporaryFilesTest, ExitRemovesEveryTemporaryFile) {
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RemoveTemporaryFilesAtExit())
      _exit(3);
    const int at = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int ticket = -1;
    if (CreateTemporaryFile(at, ".a.tga.part", O_WRONLY, 0600, ticket) < 0)
      _exit(4);
    std::thread giving_up([] { std::exit(1); });
    giving_up.join();
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  child = 0;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Entries(), 0) << "temporary file left";
}

// Under nohup a hang-up must not end the run.
TEST_F(TemporaryFilesTest, IgnoredSignalStaysIgnored) {
  StartSaving(true);
  ASSERT_TRUE(AllSaving());
  EXPECT_TRUE(ChildIgnores(SIGHUP)) << "a hang-up would be handled";
  ASSERT_EQ(kill(child, SIGHUP), 0);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the hang-up ended it";
  EXPECT_EQ(Entries(), kSavers);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  EXPECT_EQ(EndedBy(), SIGTERM);
  EXPECT_EQ(Entries(), 0);
}

// A file that no signal could remove is not made: once every place in the
// list is taken, the next one fails and nothing appears.
TEST_F(TemporaryFilesTest, FullListMakesNoFile) {
  const int at = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  std::vector<int> tickets;
  for (;;) {
    std::string name = ".";
    name += std::to_string(tickets.size());
    int ticket = 0;
    const int made = CreateTemporaryFile(at, name.c_str(), O_WRONLY | O_CLOEXEC,
                                         0600, ticket);
    if (made < 0) {
      EXPECT_EQ(errno, EMFILE);
      EXPECT_EQ(ticket, -1);
      break;
    }
    close(made);
    tickets.push_back(ticket);
  }
  EXPECT_GT(tickets.size(), 1000u);
  EXPECT_EQ(Entries(), static_cast<int>(tickets.size()));
  for (int &ticket : tickets) {
    RemoveTemporaryFile(ticket);
    EXPECT_EQ(ticket, -1);
  }
  EXPECT_EQ(Entries(), 0);
  close(at);
}

} // namespace
