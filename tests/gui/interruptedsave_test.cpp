#include "anaglyph/alignsettings.h"
#include "tests/support/tgafixture.h"
#include "view/tandemcanvaspane.h"

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr long kFileSize = 18 + 3l * kWidth * kHeight;

// A save of a 36 MB anaglyph in a child process, killed at several moments of
// its work: the target must then hold the earlier file or the whole new one.
class InterruptedSaveTest : public testing::Test {
protected:
  void SetUp() override {
    alignSettings = AlignSettings{};
    pane.header.imageType = 2;
    pane.header.pixelDepth = 24;
    pane.header.imageDescriptor = 0x20;
    pane.header.width = kWidth;
    pane.header.height = kHeight;
    pane.anaglyphCanvas = std::make_unique<LRMemoryDC>(kWidth, kHeight);
    ASSERT_TRUE(pane.anaglyphCanvas->MakeStore());
    for (int y = 0; y < kHeight; ++y) {
      vPixel *row = pane.anaglyphCanvas->Row(y);
      for (int x = 0; x < kWidth; ++x)
        row[x] = vPackPixel(x & 0xFF, y & 0xFF, (x + y) & 0xFF);
    }
  }

  std::string Path(const char *name) const {
    return folder.filePath(name).toStdString();
  }
  // The size of the save's temporary file; -1 while there is none.
  long TemporarySize() const {
    for (const QFileInfo &entry :
         QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden))
      if (entry.fileName().startsWith(".out.tga."))
        return entry.size();
    return -1;
  }
  QStringList Temporaries() const {
    return QDir(folder.path())
        .entryList(QStringList{".out.tga.*"}, QDir::Files | QDir::Hidden);
  }

  QTemporaryDir folder;
  TandemCanvasPane pane;
};

TEST_F(InterruptedSaveTest, TargetHoldsTheOldOrTheWholeNewFile) {
  ASSERT_EQ(pane.SaveTGA(Path("new.tga").c_str()), 0);
  const std::string fresh = ReadBytes(Path("new.tga"));
  ASSERT_EQ(static_cast<long>(fresh.size()), kFileSize);
  const std::string earlier = "the earlier picture";
  const std::string target = Path("out.tga");

  // Kill when the temporary file has reached this size; 0 kills at once, and
  // the last one lets the save end.
  const struct {
    const char *moment;
    long size;
  } moments[] = {
      {"at once", 0},
      {"when the temporary file appears", 1},
      {"half written", kFileSize / 2},
      {"all written, being synced", kFileSize},
      {"not killed", kFileSize + 1},
  };
  for (const auto &m : moments) {
    SCOPED_TRACE(m.moment);
    WriteBytes(target, earlier);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      _exit(pane.SaveTGA(target.c_str()));
    int status = 0;
    pid_t ended = 0;
    while (m.size > 0 && TemporarySize() < m.size &&
           (ended = waitpid(child, &status, WNOHANG)) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    // Only a child not yet waited for is killed: its number is still ours.
    if (ended != child) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }

    const std::string now = ReadBytes(target);
    EXPECT_TRUE(now == earlier || now == fresh)
        << "the target holds " << now.size() << " bytes";
    if (m.size > kFileSize) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_TRUE(now == fresh);
    }
    // A killed save cannot remove its temporary file; the next round starts
    // without it.
    for (const QString &name : Temporaries())
      QFile::remove(folder.filePath(name));
  }
}

} // namespace
