/*
 * Checks which paths OpenRegularFile opens, by reading each one through the descriptor it returns.
 * Each test works in a fresh temporary folder that is removed afterwards. The first test covers
 * kinds of file: regular ones, links, folders, pipes, devices and missing names. The second covers
 * permissions, from a child process that has given up root.
 */
#include "platform/regularfile.h"

#include "tests/support/otheruser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "regularfile.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  // The stream is a temporary, closed at the end of its statement, so the content is in the file
  // before the path is returned.
  std::string Put(const std::string &name, const std::string &content) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // The content read through the descriptor, or "(refused)".
  static std::string ReadThrough(const std::string &path) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0)
      return "(refused)";
    std::string content;
    char chunk[256];
    // Reads until the end of the file or an error; a device such as /dev/zero, if it were opened,
    // would keep this loop going for ever.
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
      content.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    return content;
  }

  std::string folder;
};

TEST_F(RegularFileTest, OpensOnlyRegularFilesAndNeverWaits) {
  const std::string plain = Put("plain.tga", "plain");
  const std::string odd = Put("-n 'quoted' \"too\" Ärger 立体 .tga", "odd");
  fs::create_symlink(plain, folder + "/link.tga");
  fs::create_directory(folder + "/folder.tga");
  ASSERT_EQ(mkfifo((folder + "/pipe.tga").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string content;
  } cases[] = {
      {plain, "plain"},
      {odd, "odd"},
      {folder + "/link.tga", "plain"},
      {folder + "/folder.tga", "(refused)"},
      {folder + "/pipe.tga", "(refused)"}, // no writer: opening must not wait
      {"/dev/zero", "(refused)"},
      {"/dev/null", "(refused)"},
      {folder + "/missing.tga", "(refused)"},
      {"", "(refused)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ReadThrough(c.path), c.content) << c.path;
  EXPECT_EQ(OpenRegularFile(nullptr), -1);
}

// Root reads every file whatever its permissions, so the file is tried by
// another user.
TEST_F(RegularFileTest, FileWithoutReadPermissionIsRefused) {
  const uid_t nobody = 65534;
  // mkdtemp makes the folder with mode 0700, which would keep the other user from reaching either
  // file; the refusal must come from the file's own mode.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  const std::string closed = Put("closed.tga", "secret");
  const std::string open = Put("open.tga", "shared");
  ASSERT_EQ(chmod(closed.c_str(), 0600), 0);
  ASSERT_EQ(chmod(open.c_str(), 0644), 0);
  if (geteuid() != 0 && geteuid() != nobody)
    GTEST_SKIP() << "needs root, to try the files as user " << nobody;
  ASSERT_EQ(FolderClosedToOthers(folder), "")
      << "user " << nobody << " cannot reach the temporary directory";

  // The user is changed in a child, since a process that gives up root this way cannot take it
  // back and the parent still has to remove the folder.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 ||
                           setuid(nobody) != 0))
      _exit(4);
    // The results are added as bits, so 3 means both files went wrong; _exit keeps the child from
    // running the rest of the test program.
    _exit((ReadThrough(closed) == "(refused)" ? 0 : 1) |
          (ReadThrough(open) == "shared" ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: unreadable file opened, 2: readable file refused, 4: no user "
      << nobody;
}

} // namespace
