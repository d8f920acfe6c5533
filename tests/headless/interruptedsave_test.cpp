#include "image/lrmemorydc.h"
#include "image/tgafilewriter.h"
#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 100, kHeight = 60;
constexpr long kFileSize = 18 + 3l * kWidth * kHeight;
// Three rows a piece: the pixels go to the file in twenty writes.
constexpr std::size_t kChunkBytes = 1024;
// The child's exit status when it cannot be traced.
constexpr int kNotTraced = 77;

// A save in a child process, killed at several moments of its work: the
// target must then hold the earlier file or the whole new one. The child
// stops at every system call it makes, so that each moment is met exactly,
// however fast the save runs.
class InterruptedSaveTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "interruptedsave.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    writer.header.imageType = 2;
    writer.header.pixelDepth = 24;
    writer.header.imageDescriptor = 0x20;
    writer.header.width = kWidth;
    writer.header.height = kHeight;
    writer.chunkBytes = kChunkBytes;
    ASSERT_TRUE(anaglyph.MakeStore());
    for (int y = 0; y < kHeight; ++y) {
      vPixel *row = anaglyph.Row(y);
      for (int x = 0; x < kWidth; ++x)
        row[x] = vPackPixel(x & 0xFF, y & 0xFF, (x + y) & 0xFF);
    }
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Path(const char *name) const { return folder + "/" + name; }
  std::vector<fs::path> Temporaries() const {
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(".out.tga.", 0) == 0)
        found.push_back(entry.path());
    return found;
  }
  // How many bytes the child has written to the save's temporary file so
  // far: the position of its descriptor for it (the file itself has its
  // whole size reserved at once); -1 while it has none open.
  long WrittenByChild(pid_t child) const {
    const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(descriptors, error)) {
      const fs::path opened = fs::read_symlink(entry.path(), error);
      if (error || opened.parent_path() != folder ||
          opened.filename().string().rfind(".out.tga.", 0) != 0)
        continue;
      std::ifstream info("/proc/" + std::to_string(child) + "/fdinfo/" +
                         entry.path().filename().string());
      for (std::string key; info >> key;)
        if (key == "pos:") {
          long position = -1;
          info >> position;
          return position;
        }
    }
    return -1;
  }

  // Saves to `target` in a traced child and kills it at the first stop at
  // which it has written `killAt` bytes of its temporary file or more (-1:
  // at once); gives the child's wait status, and in `writtenAtKill` what it
  // had written then (-1: no temporary file open).
  int SaveKilledAt(const std::string &target, long killAt,
                   long &writtenAtKill) {
    const pid_t child = fork();
    if (child == 0) {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(kNotTraced);
      raise(SIGSTOP);
      _exit(writer.Write(target.c_str(), anaglyph) == Outcome::kOk ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
      return -1;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_EXITKILL);
    writtenAtKill = -1;
    while (WIFSTOPPED(status)) {
      const long written = WrittenByChild(child);
      if (written >= killAt) {
        writtenAtKill = written;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
      waitpid(child, &status, 0);
    }
    return status;
  }

  std::string folder;
  TgaFileWriter writer;
  LRMemoryDC anaglyph{kWidth, kHeight};
};

TEST_F(InterruptedSaveTest, TargetHoldsTheOldOrTheWholeNewFile) {
  ASSERT_EQ(writer.Write(Path("new.tga").c_str(), anaglyph), Outcome::kOk);
  const std::string fresh = ReadBytes(Path("new.tga"));
  ASSERT_EQ(static_cast<long>(fresh.size()), kFileSize);
  const std::string earlier = "the earlier picture";
  const std::string target = Path("out.tga");

  // Kill when the temporary file has reached this size; the last one lets
  // the save end.
  const struct {
    const char *moment;
    long size;
  } moments[] = {
      {"at once", -1},
      {"when the temporary file appears", 0},
      {"half written", kFileSize / 2},
      {"all written, not yet synced", kFileSize},
      {"not killed", kFileSize + 1},
  };
  for (const auto &m : moments) {
    SCOPED_TRACE(m.moment);
    WriteBytes(target, earlier);
    long written = -1;
    const int status = SaveKilledAt(target, m.size, written);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotTraced)
      GTEST_SKIP() << "ptrace(PTRACE_TRACEME) is not allowed here";

    const std::string now = ReadBytes(target);
    EXPECT_TRUE(now == earlier || now == fresh)
        << "the target holds " << now.size() << " bytes";
    // What the save had written when it was killed shows that the kill
    // came at its moment.
    if (m.size < 0) {
      EXPECT_EQ(written, -1) << "killed after the save began";
      EXPECT_TRUE(Temporaries().empty());
    } else if (m.size <= kFileSize) {
      EXPECT_GE(written, m.size) << "killed before the moment";
      EXPECT_LE(written, m.size < kFileSize ? kFileSize - 1 : kFileSize)
          << "killed after the moment";
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_TRUE(now == fresh);
    }
    // A killed save cannot remove its temporary file; the next round starts
    // without it.
    for (const fs::path &temporary : Temporaries())
      fs::remove(temporary);
  }
}

} // namespace
