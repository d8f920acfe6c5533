// The batch tool under hostile conditions: tight memory and process limits,
// odd files where pictures should be, names and arguments that mislead.

#include "image/tgafilereader.h"
#include "image/tgafilewriter.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/controlgroup.h"
#include "tests/support/flatpng.h"
#include "tests/support/measuredbatch.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BatchFaultsTest : public BatchFolderTest {
protected:
  static TgaFixture Sized(int width, int height) {
    TgaFixture picture;
    picture.width = width;
    picture.height = height;
    return picture;
  }
};

// Right pictures far larger than the left ones: no worker takes memory for
// a pair whose sides differ, so a limit on the group is never hit.
TEST_F(BatchFaultsTest, FolderOfUnevenPairsStaysWithinTheGroupLimit) {
  ControlGroup group(ControlGroup::kMemory, 96ull << 20);
  if (!group.Problem().empty())
    GTEST_SKIP() << group.Problem();
  const std::string large = Write("large.tga", Sized(2500, 2500));
  for (int i = 0; i < 8; ++i) {
    const std::string name = "in/p" + std::to_string(i);
    Write(name + "_L.tga", Sized(16, 16));
    fs::create_symlink(large, Path(name + "_R.tga"));
  }
  const BatchRun run = RunBatchMeasured(
      folder, {"--jobs", "8", "--dir", Path("in"), Path("out")},
      [&] { return group.Enter(); });
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "0 made, 8 failed"));
  EXPECT_TRUE(Has(run.err, "Left & Right not same size!!!"));
}

// Decoded pictures and the rows in flight take memory; within a tight group
// the tool refuses what does not fit, naming the picture and its size, and
// is never killed for what it took.
TEST_F(BatchFaultsTest, ShortageOfMemoryNamesTheInputAndItsSize) {
  // TGA files are read row by row and take no memory of their size; PNG
  // files are decoded whole.
  const std::string png = FlatPng(3000, 2000);
  ASSERT_FALSE(png.empty());
  const std::string left = Path("l.png");
  const std::string right = Path("r.png");
  WriteBytes(left, png);
  WriteBytes(right, png);
  // Room for one decoded eye, not two; room for both, but little beside.
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer, its leak check at the exit needs a little
  // more beside the eye.
  constexpr unsigned long long kOneEye = 36ull << 20;
#else
  constexpr unsigned long long kOneEye = 32ull << 20;
#endif
  for (const unsigned long long limit : {kOneEye, 48ull << 20}) {
    SCOPED_TRACE(limit);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's own memory, which keeps freed blocks back, is
    // more than the little left beside the pictures.
    if (limit > 40ull << 20)
      continue;
#endif
    ControlGroup group(ControlGroup::kMemory, limit);
    if (!group.Problem().empty())
      GTEST_SKIP() << group.Problem();
    fs::remove(Path("o.tga"));
    const BatchRun run = RunBatchMeasured(folder, {left, right, Path("o.tga")},
                                          [&] { return group.Enter(); });
    if (limit > 40ull << 20 && run.status == 0)
      continue;
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_TRUE(
        Has(run.err, ": not enough memory for a 3000 x 2000 picture now"));
    EXPECT_TRUE(Has(run.err, "tandem-batch: " + left + ":") ||
                Has(run.err, "tandem-batch: " + right + ":"));
    EXPECT_FALSE(fs::exists(Path("o.tga")));
  }
}

// No thread can be started beside the main one: it makes every pair itself.
TEST_F(BatchFaultsTest, FolderIsMadeWhenNoWorkerThreadCanStart) {
  ControlGroup group(ControlGroup::kPids, 1);
  if (!group.Problem().empty())
    GTEST_SKIP() << group.Problem();
  for (int i = 0; i < 3; ++i) {
    Write("in/p" + std::to_string(i) + "_L.tga", Sized(6, 5));
    Write("in/p" + std::to_string(i) + "_R.tga", Sized(6, 5));
  }
  const BatchRun run = RunBatchMeasured(
      folder, {"--jobs", "4", "--dir", Path("in"), Path("out")}, [&] {
        // The sanitizers' leak check needs a thread of its own
        // at the exit, which the group does not give.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        return group.Enter();
      });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "3 made, 0 failed"));
}

#if !defined(__SANITIZE_ADDRESS__)
// The address space is all but used up before a save or a load starts: the
// buffers they need cannot be had, and each fails as itself, leaving nothing
// behind. (The address sanitizer reports such a failure instead.)
TEST_F(BatchFaultsTest, NoMemoryForBuffersFailsTheOperationItself) {
  // A header that asks for a full read buffer; the pixels need not be there.
  const std::string picture = Write("in.tga", Sized(1000, 1000));
  fs::resize_file(picture, 100);
  LRMemoryDC canvas(6, 5);
  ASSERT_TRUE(canvas.MakeStore());
  TgaHeader header;
  header.imageType = 2;
  header.pixelDepth = 24;
  header.width = 6;
  header.height = 5;
  const std::string out = Path("out.tga");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Large blocks are mapped, as in a fresh process, not served from what
    // earlier tests gave back to the heap.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    malloc_trim(0);
    long long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t now = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE);
    const rlimit limit{now + (200 << 10), now + (200 << 10)};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(10);
    // A row buffer larger than any block the heap may hold free already.
    const TgaFileWriter writer{header, 0, 0, 64 << 20};
    const Outcome saved = writer.Write(out.c_str(), canvas);
    if (saved != Outcome::kWriteFailed)
      _exit(20 + static_cast<int>(saved));
    TgaFileReader reader;
    if (reader.Open(picture.c_str()) != Outcome::kSizeNotSupported)
      _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(out));
  for (const auto &entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".out.tga."),
              std::string::npos)
        << entry.path();
}
#endif

TEST_F(BatchFaultsTest, OddFilesAndNamesAreToldForWhatTheyAre) {
  const std::string left = Write("l.tga", Sized(6, 5));
  const std::string right = Write("r.tga", Sized(6, 5));
  Write("in/good_L.tga", Sized(6, 5));
  Write("in/good_R.tga", Sized(6, 5));
  ASSERT_EQ(mkfifo(Path("in/pipe_L.tga").c_str(), 0644), 0);
  Write("in/pipe_R.tga", Sized(6, 5));
  fs::create_directory(Path("in/dir_R.tga"));
  Write("in/dir_L.tga", Sized(6, 5));
  fs::create_symlink(Path("nowhere.tga"), Path("in/gone_L.tga"));
  Write("in/gone_R.tga", Sized(6, 5));
  ASSERT_EQ(mkfifo(Path("fifo.tga").c_str(), 0644), 0);

  const BatchRun dir = Batch({"--dir", Path("in"), Path("out")});
  EXPECT_EQ(dir.status, 1);
  EXPECT_TRUE(Has(dir.err, "1 made, 3 failed"));
  for (const char *odd : {"in/pipe_L.tga", "in/dir_R.tga", "in/gone_L.tga"})
    EXPECT_TRUE(Has(dir.err, Path(odd) + ": not a regular file"));
  EXPECT_FALSE(Has(dir.err, "no left picture"));
  EXPECT_FALSE(Has(dir.err, "no right picture"));

  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{left, right, Path(std::string(256, 'n') + ".tga")},
       8,
       "the file name is longer than 255 bytes"},
      {{left, right, "/dev/null"},
       2,
       "'/dev/null': not a .tga, .png, .jpg, .jpeg, .mpo, .jps, .webp or .gif "
       "name"},
      {{left, right, Path("fifo.tga")}, 8, "is not a regular file"},
      {{left, right, Path("in/dir_R.tga")}, 8, "is a folder"},
      {{left, right, left}, 8, "OUT is the same file as LEFT"},
      {{left, right, right}, 8, "OUT is the same file as RIGHT"},
      {{Path("in/pipe_L.tga"), right, Path("o.tga")},
       3,
       Path("in/pipe_L.tga") + ": is not a regular file"},
      {{Path("in/gone_L.tga"), right, Path("o.tga")},
       3,
       Path("in/gone_L.tga") + ": is a link to nothing"},
      {{Path("missing.tga"), right, Path("o.tga")},
       3,
       Path("missing.tga") + ": does not exist"},
  };
  const std::string before = ReadBytes(left);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.back());
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Has(run.err, c.message));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(ReadBytes(left) == before);
  EXPECT_FALSE(fs::exists(Path("o.tga")));
}

// Interrupted while it saves, the tool takes its temporary file with it and
// ends as the signal would have ended it.
TEST_F(BatchFaultsTest, InterruptedSaveLeavesNoTemporaryFile) {
  const std::string left = Write("l.tga", Sized(2000, 1500));
  const std::string right = Write("r.tga", Sized(2000, 1500));
  const std::string out = Path("o.tga");
  const auto temporary = [&] {
    for (const auto &entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(".o.tga.", 0) == 0)
        return true;
    return false;
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove(out);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl(TANDEM_BATCH, TANDEM_BATCH, left.c_str(), right.c_str(),
            out.c_str(), nullptr);
      _exit(121);
    }
    int status = 0;
    pid_t ended = 0;
    while (!temporary() && (ended = waitpid(child, &status, WNOHANG)) == 0)
      usleep(50);
    if (ended != child) {
      kill(child, signal);
      waitpid(child, &status, 0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      continue; // done before it could be stopped: nothing to check
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(temporary());
    EXPECT_FALSE(fs::exists(out));
  }
}

// Names that hold escape sequences would retitle or clear the terminal.
TEST_F(BatchFaultsTest, NamesWithControlCharactersAreQuoted) {
  const std::string evil = "x\x1b]0;owned\x07\x1b[2J";
  Write("in/" + evil + "_L.tga", Sized(6, 5));
  Write("in/ok_L.tga", Sized(6, 5));
  Write("in/ok_R.tga", Sized(6, 5));
  const BatchRun runs[] = {
      Batch({"--dir", Path("in"), Path("out" + evil)}),
      Batch({Path(evil + ".tga"), Path("in/ok_R.tga"), Path("o.tga")}),
      Batch({"--bogus" + evil}),
  };
  for (const BatchRun &run : runs) {
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
    EXPECT_TRUE(Has(run.err, "$'\\033'")) << run.err;
  }
}

TEST_F(BatchFaultsTest, DashWritesTheAnaglyphToTheStandardOutput) {
  const std::string left = Write("l.tga", Sized(6, 5));
  const std::string right = Write("r.tga", Sized(6, 5));
  ASSERT_EQ(Batch({"--dx", "2", left, right, Path("file.tga")}).status, 0);
  const BatchRun run = Batch({"--dx", "2", left, right, "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == ReadBytes(Path("file.tga")));
  EXPECT_FALSE(fs::exists(Path("-")));
}

TEST_F(BatchFaultsTest, NumbersTakeASignAndFlagsTakeNoValue) {
  const std::string left = Write("l.tga", Sized(6, 5));
  const std::string right = Write("r.tga", Sized(6, 5));
  ASSERT_EQ(Batch({"--dx", "5", left, right, Path("five.tga")}).status, 0);
  for (const char *five : {"+5", "005"}) {
    SCOPED_TRACE(five);
    ASSERT_EQ(Batch({"--dx", five, left, right, Path("o.tga")}).status, 0);
    EXPECT_TRUE(ReadBytes(Path("o.tga")) == ReadBytes(Path("five.tga")));
  }
  for (const char *bad : {"--version=2", "--help=x", "--dx=+-5"}) {
    SCOPED_TRACE(bad);
    const BatchRun run = Batch({bad, left, right, Path("o.tga")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Try 'tandem-batch --help'"));
  }
}

TEST_F(BatchFaultsTest, FolderWithoutPairsSaysWhatItLookedFor) {
  fs::create_directory(Path("in"));
  Write("in/photo.tga", Sized(6, 5));
  const BatchRun run = Batch({"--dir", Path("in"), Path("out")});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "no stereo pairs"));
  EXPECT_TRUE(Has(run.err, "NAME_L.EXT and NAME_R.EXT"));
  EXPECT_TRUE(Has(run.err, "NAME.mpo"));
}

TEST_F(BatchFaultsTest, ShortFileIsMadeWithAWarning) {
  const std::string left = Write("l.tga", Sized(6, 5));
  const std::string right = Write("r.tga", Sized(6, 5));
  fs::resize_file(left, fs::file_size(left) - 10);
  const BatchRun run = Batch({left, right, Path("o.tga")});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.err, "warning: " + left + ": the file ends before"));
  EXPECT_EQ(fs::file_size(Path("o.tga")), 18u + 3 * 6 * 5);
}

} // namespace
