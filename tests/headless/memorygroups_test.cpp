/*
 * Checks how much memory a process may still take under its control groups, computed from a group
 * membership text and a folder that stands in for the kernel's. Each case writes its limit, usage
 * and statistics files below a temporary root, and the function under test reads them from there.
 * The result is the smallest headroom among the group and its ancestors, so the cases vary which
 * level, file or version decides.
 */
#include "platform/memorygroups.h"
#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The answer expected when no group yields both a readable limit and a usage.
constexpr std::size_t kNoLimit = SIZE_MAX;
// What version 1 shows for a group without a limit.
const std::string kV1Unlimited = "9223372036854771712";

// A fake /sys/fs/cgroup: files given by their path below it.
class MemoryGroupsTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "memorygroups.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  // Builds the tree anew for each call, since a file left from an earlier case could supply a
  // tighter limit. With an empty `files` the root itself is absent during the call. The added
  // newline ends each file as the kernel's own files end.
  std::size_t
  Headroom(const std::string &membership,
           const std::vector<std::pair<std::string, std::string>> &files) {
    fs::remove_all(root);
    for (const auto &[path, content] : files) {
      fs::create_directories(fs::path(root + "/" + path).parent_path());
      WriteBytes(root + "/" + path, content + "\n");
    }
    return MemoryGroupHeadroom(membership, root);
  }

  std::string root;
};

TEST_F(MemoryGroupsTest, LeastHeadroomOfTheGroupAndAllAboveIt) {
  const struct {
    const char *what;
    // Lines in the form of /proc/self/cgroup, id:controllers:path. Version 2 has id 0 and no
    // controllers, and its path starts directly at the root; version 1 paths start below a folder
    // named after the controller list, such as "cpu,memory".
    std::string membership;
    std::vector<std::pair<std::string, std::string>> files;
    // Limit less usage, with inactive page cache taken off the usage: 1000 - (900 - 300) = 400,
    // while active_file stays counted. In version 1 the total_ figure is the one used, as it
    // includes the groups below: 5000 - (4000 - 1000) = 2000. Usage of 1500 against a limit of
    // 1000 must give 0, not an unsigned wrap to a huge value.
    std::size_t headroom;
  } cases[] = {
      {"v2, limit on the parent only",
       "0::/a/b",
       {{"a/memory.max", "1000"},
        {"a/memory.current", "600"},
        {"a/b/memory.max", "max"},
        {"a/b/memory.current", "500"}},
       400},
      {"v2, the middle of three groups is the tightest",
       "0::/a/b/c",
       {{"a/memory.max", "10000"},
        {"a/memory.current", "100"},
        {"a/b/memory.max", "1000"},
        {"a/b/memory.current", "100"},
        {"a/b/c/memory.max", "5000"},
        {"a/b/c/memory.current", "50"}},
       900},
      {"v2, inactive page cache is free",
       "0::/g",
       {{"g/memory.max", "1000"},
        {"g/memory.current", "900"},
        {"g/memory.stat", "anon 500\nactive_file 100\ninactive_file 300"}},
       400},
      {"v2, memory.high below memory.max",
       "0::/g",
       {{"g/memory.max", "2000"},
        {"g/memory.high", "1000"},
        {"g/memory.current", "200"}},
       800},
      {"v2, used more than allowed",
       "0::/g",
       {{"g/memory.max", "1000"}, {"g/memory.current", "1500"}},
       0},
      {"v2, a limit on the namespace's root",
       "0::/",
       {{"memory.max", "1000"}, {"memory.current", "10"}},
       990},
      {"v2, no usage file", "0::/g", {{"g/memory.max", "1000"}}, kNoLimit},
      {"v2, a word instead of a number",
       "0::/g",
       {{"g/memory.max", "lots"}, {"g/memory.current", "10"}},
       kNoLimit},
      {"v1, limit on the parent, page cache counted in it",
       "9:pids:/a/b\n4:memory:/a/b\n1:cpu:/a/b",
       {{"memory/a/memory.limit_in_bytes", "5000"},
        {"memory/a/memory.usage_in_bytes", "4000"},
        {"memory/a/memory.stat", "inactive_file 0\ntotal_inactive_file 1000"},
        {"memory/a/b/memory.limit_in_bytes", kV1Unlimited},
        {"memory/a/b/memory.usage_in_bytes", "3000"}},
       2000},
      {"v1, memory and swap together are the tighter limit",
       "4:memory:/g",
       {{"memory/g/memory.limit_in_bytes", "5000"},
        {"memory/g/memory.usage_in_bytes", "1000"},
        {"memory/g/memory.memsw.limit_in_bytes", "6000"},
        {"memory/g/memory.memsw.usage_in_bytes", "5000"}},
       1000},
      {"v1, memory mounted with another controller",
       "5:cpu,memory:/g",
       {{"cpu,memory/g/memory.limit_in_bytes", "700"},
        {"cpu,memory/g/memory.usage_in_bytes", "200"}},
       500},
      {"v1 and v2 both",
       "4:memory:/g\n0::/g",
       {{"memory/g/memory.limit_in_bytes", "5000"},
        {"memory/g/memory.usage_in_bytes", "1000"},
        {"g/memory.max", "3000"},
        {"g/memory.current", "1000"}},
       2000},
      {"no groups", "", {}, kNoLimit},
      {"groups without memory files", "4:memory:/g\n0::/g", {}, kNoLimit},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Headroom(c.membership, c.files), c.headroom) << c.what;
}

} // namespace
