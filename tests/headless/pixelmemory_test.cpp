#include "platform/pixelmemory.h"

#include "tests/support/procstatus.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::size_t MemTotal() {
  std::ifstream in("/proc/meminfo");
  std::string key, unit;
  unsigned long long kib = 0;
  while (in >> key >> kib >> unit) {
    if (key == "MemTotal:")
      return static_cast<std::size_t>(kib) * 1024;
  }
  return 0;
}

TEST(PixelMemory, AvailableIsSomePartOfTheMachine) {
  const std::size_t available = AvailablePixelMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, MemTotal());
}

// More than the system can give is refused before anything is mapped, so
// the program is never killed while filling the pages.
TEST(PixelMemory, MoreThanIsAvailableIsRefused) {
  const std::size_t tooMuch = 2 * AvailablePixelMemory() + (1u << 30);
  EXPECT_EQ(AllocatePixelMemory(tooMuch), nullptr);
}

TEST(PixelMemory, SmallStoreIsZeroedAndWritable) {
  constexpr std::size_t kBytes = 5 << 20; // more than one 4 MiB piece
  auto *memory = static_cast<unsigned char *>(AllocatePixelMemory(kBytes));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory[0], 0);
  EXPECT_EQ(memory[kBytes - 1], 0);
  std::memset(memory, 0xAB, kBytes);
  EXPECT_EQ(memory[kBytes - 1], 0xAB);
  ReleasePixelMemory(memory, kBytes);
}

#if !defined(__SANITIZE_ADDRESS__)
// A store used again for a smaller picture gives the pages past it back to
// the system, and takes them again, ready to be written, for a larger one
// that fits. (The address sanitizer's stores are ordinary heap blocks.)
TEST(PixelMemory, ResizedStoreHoldsOnlyWhatItIsUsedFor) {
  constexpr std::size_t kBytes = 64 << 20;
  auto *memory = static_cast<unsigned char *>(AllocatePixelMemory(kBytes));
  ASSERT_NE(memory, nullptr);
  const long long full = ProcStatusBytes("RssAnon");
  ASSERT_TRUE(ResizePixelMemory(memory, kBytes, 1 << 20));
  const long long small = ProcStatusBytes("RssAnon");
  EXPECT_LT(small, full - (48 << 20));
  memory[(1 << 20) - 1] = 1;
  ASSERT_TRUE(ResizePixelMemory(memory, 1 << 20, kBytes));
  EXPECT_GT(ProcStatusBytes("RssAnon"), small + (48 << 20))
      << "the missing pages are mapped at once";
  std::memset(memory, 0xAB, kBytes);
  EXPECT_EQ(memory[kBytes - 1], 0xAB);
  ReleasePixelMemory(memory, kBytes);
}
#endif

// A real memory group with a limit and a group inside it, made below the
// test's own group, which is where a process may make groups on both
// versions.
class NestedMemoryGroup {
public:
  explicit NestedMemoryGroup(std::size_t limit) : problem(Make(limit)) {}
  ~NestedMemoryGroup() {
    for (const std::string &group : {leaf, parent}) {
      // A group just left by its last process can take a moment to go:
      // it is removed once it can be, within a generous bound.
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!group.empty() && rmdir(group.c_str()) != 0 && errno != ENOENT &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  NestedMemoryGroup(const NestedMemoryGroup &) = delete;
  NestedMemoryGroup &operator=(const NestedMemoryGroup &) = delete;

  // Empty when made; otherwise why not, for a skip message.
  const std::string &Problem() const { return problem; }
  bool Join() const {
    return Put(leaf + "/cgroup.procs", std::to_string(getpid()));
  }

private:
  std::string Make(std::size_t limit) {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::string own;
    bool version1 = false;
    while (std::getline(in, line)) {
      const std::size_t at = line.find(":memory:");
      if (at != std::string::npos) {
        own = "/sys/fs/cgroup/memory" + line.substr(at + 8);
        version1 = true;
      } else if (line.rfind("0::", 0) == 0 && own.empty()) {
        own = "/sys/fs/cgroup" + line.substr(3);
      }
    }
    if (own.empty())
      return Failed("the process is in no memory group");
    if (own.back() == '/')
      own.pop_back();
    // Version 2 gives a group's children the memory controller only when the
    // group's own processes sit in a group below it.
    if (!version1 && !Put(own + "/cgroup.subtree_control", "+memory"))
      return Failed("no memory controller for groups below " + own);
    parent = own + "/lumivex-test-" + std::to_string(getpid());
    if (mkdir(parent.c_str(), 0755) != 0)
      return Failed("mkdir " + parent);
    const std::string limitFile =
        parent + (version1 ? "/memory.limit_in_bytes" : "/memory.max");
    if (!Put(limitFile, std::to_string(limit)))
      return Failed("writing " + limitFile);
    if (!version1 && !Put(parent + "/cgroup.subtree_control", "+memory"))
      return Failed("giving " + parent + " children the memory controller");
    leaf = parent + "/leaf";
    if (mkdir(leaf.c_str(), 0755) != 0)
      return Failed("mkdir " + leaf);
    return "";
  }
  static bool Put(const std::string &path, const std::string &text) {
    std::ofstream out(path);
    return static_cast<bool>(out << text << std::flush);
  }
  static std::string Failed(const std::string &step) {
    return step + " failed (" + std::strerror(errno) +
           "); making memory groups needs root and a writable cgroup tree";
  }

  std::string parent;
  std::string leaf;
  const std::string problem;
};

// A limit on the group above the process's own holds too: a store larger
// than what it leaves is refused, not given and then the process killed.
TEST(PixelMemory, LimitOfAParentGroupRefusesWhatItCannotHold) {
  constexpr std::size_t kLimit = 64 << 20;
  const NestedMemoryGroup group(kLimit);
  if (!group.Problem().empty())
    GTEST_SKIP() << group.Problem();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!group.Join())
      _exit(8);
    int faults = AvailablePixelMemory() > kLimit ? 1 : 0;
    if (void *store = AllocatePixelMemory(4 * kLimit)) {
      faults |= 2;
      ReleasePixelMemory(store, 4 * kLimit);
    }
    constexpr std::size_t kFits = kLimit / 4;
    if (auto *store = static_cast<char *>(AllocatePixelMemory(kFits))) {
      std::memset(store, 1, kFits);
      ReleasePixelMemory(store, kFits);
    } else {
      faults |= 4;
    }
    _exit(faults);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status))
      << "killed by signal " << WTERMSIG(status) << " at the group's limit";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: headroom above the limit, 2: larger store given, 4: store that "
         "fits refused, 8: could not join the group";
}

} // namespace
