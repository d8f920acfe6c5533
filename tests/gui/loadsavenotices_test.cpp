/*
 * Drives the window's load, build and save commands with good and bad input, and checks the
 * notices they raise, the status line and what is left on disk. A path is handed over with Answer
 * before the command that asks for it is pressed, and Save takes its target directly. Notices pile
 * up in vModalAnswers until Reset, so a test that loops over cases clears them before each one.
 * The save tests put an earlier file at the target first, so that they can tell a failed save left
 * it alone.
 */
#include "tests/gui/windowfixture.h"
#include "tests/support/scratchmount.h"
#include "tests/support/tgafixture.h"

#include <csignal>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing::ElementsAre;

namespace {

class LoadSaveNoticeTest : public WindowTest {
protected:
  // Both eyes get the same picture, so a build cannot fail on differing sizes. The files l.tga and
  // r.tga stay in the test's folder and turn up in later listings of it.
  void LoadBoth(int width, int height) {
    TgaFixture pair;
    pair.width = width;
    pair.height = height;
    Answer(Write("l.tga", pair));
    Press(idLoadLeft);
    Answer(Write("r.tga", pair));
    Press(idLoadRight);
  }
};

TEST_F(LoadSaveNoticeTest, RefusedFilesGetTheirNotice) {
  // Each fixture has a single field changed, so only that field can be the cause of its notice.
  TgaFixture colourMapped, deep, empty;
  colourMapped.colorMapType = 1;
  deep.pixelDepth = 16;
  empty.height = 0;
  const struct {
    TgaFixture file;
    const char *notice;
  } cases[] = {
      {colourMapped, "TGA NOT RGB True Color!!!"},
      {deep, "3TGA not 24 bit !!!"},
      {empty, "TGA size not supported!!!"},
  };
  for (const auto &c : cases) {
    vModalAnswers::Reset();
    Answer(Write("bad.tga", c.file));
    Press(idLoadLeft);
    EXPECT_THAT(NoticeTexts(), ElementsAre(c.notice));
    EXPECT_EQ(Status(), "Viewing Left Eye");
  }
}

TEST_F(LoadSaveNoticeTest, PathsThatAreNoPictureFileShowTheirName) {
  const std::string pipe = FolderPath() + "/pipe.tga";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A leading dash, spaces, quotes and a UTF-8 letter: the name has to reach the file system
  // unchanged.
  const std::string odd =
      Write("-n 'quoted' \"too\" \xC3\x84rger .tga", TgaFixture());
  // The one path that loads comes last: a picture loaded earlier would leave its width behind and
  // spoil the check for 0.
  const struct {
    std::string path;
    bool loads;
  } cases[] = {
      {FolderPath(), false},
      {pipe, false}, // no writer: the load must not wait for one
      {"/dev/zero", false},
      {odd, true},
  };
  for (const auto &c : cases) {
    vModalAnswers::Reset();
    Answer(c.path);
    Press(idLoadLeft);
    EXPECT_EQ(NoticeTexts(), c.loads ? std::vector<std::string>{}
                                     : std::vector<std::string>{c.path});
    EXPECT_EQ(Pane()->imageWidth, c.loads ? 6 : 0) << c.path;
    EXPECT_EQ(Status(), "Viewing Left Eye");
  }
}

TEST_F(LoadSaveNoticeTest, PicturesOfDifferentSizesAreNotCombined) {
  TgaFixture small;
  Answer(Write("l.tga", small));
  Press(idLoadLeft);
  // Only the left eye is loaded here, which counts as a difference in size. With no Reset in
  // between, this notice and the later one are both in the list.
  Press(idMake3D);
  small.height = 6;
  Answer(Write("r.tga", small));
  Press(idLoadRight);
  Press(idMake3D);
  EXPECT_THAT(NoticeTexts(), ElementsAre("Left & Right not same size!!!",
                                         "Left & Right not same size!!!"));
  EXPECT_EQ(Status(), "Viewing 3D");
}

TEST_F(LoadSaveNoticeTest, ShiftWithoutOverlapIsAnErrorInData) {
  LoadBoth(6, 5);
  Press(idMake3D);
  // The shift equals the full width of 6, so no column of one picture meets the other. It is set
  // after the build, so the save is what runs into it.
  alignSettings.dx = -6;
  Save(FolderPath() + "/out.tga");
  EXPECT_THAT(NoticeTexts(), ElementsAre("Error in data!!!"));
  EXPECT_EQ(Status(), "Viewing 3D");
}

TEST_F(LoadSaveNoticeTest, FailedWriteKeepsTheFileThatWasThere) {
  LoadBoth(64, 48);
  Press(idMake3D);
  const std::string target = FolderPath() + "/out.tga";
  WriteBytes(target, "the earlier picture");

  // A file size limit makes every write past 100 bytes fail, as a full disk
  // would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write return an error instead. The picture needs 18 + 3 * 64 * 48 = 9234 bytes, far past 100.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so it can be raised again without privileges.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Save(target);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_THAT(NoticeTexts(), ElementsAre("Error in data!!!"));
  EXPECT_EQ(ReadBytes(target), "the earlier picture");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"l.tga", "out.tga", "r.tga"}))
      << "no temporary file is left behind";
}

TEST_F(LoadSaveNoticeTest, SaveToAFullOrReadOnlyDiskKeepsTheFileThatWasThere) {
  // 800 * 600 * 3 is 1,440,000 bytes, more than the 1,048,576 of the disk mounted below.
  LoadBoth(800, 600); // 1.4 MB of pixels
  Press(idMake3D);
  const std::string disk = FolderPath() + "/disk";
  const std::string target = disk + "/out.tga";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(disk)));
  const struct {
    bool readOnly;
    const char *notice;
  } cases[] = {{false, "Error in data!!!"}, {true, "Fill not Made!!!"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.notice);
    ScratchMount mount(disk, 1 << 20);
    if (!mount.Problem().empty())
      GTEST_SKIP() << mount.Problem();
    // Written after mounting, which hides what the folder held before, and ahead of the switch to
    // read-only.
    WriteBytes(target, "the earlier picture");
    if (c.readOnly) {
      ASSERT_TRUE(mount.MakeReadOnly());
    }
    vModalAnswers::Reset();
    Save(target);
    EXPECT_THAT(NoticeTexts(), ElementsAre(c.notice));
    EXPECT_EQ(ReadBytes(target), "the earlier picture");
    EXPECT_EQ(QDir(QString::fromStdString(disk))
                  .entryList(QDir::Files | QDir::Hidden),
              QStringList{"out.tga"})
        << "no temporary file is left behind";
  }
}

TEST_F(LoadSaveNoticeTest, SaveToADeviceIsRefused) {
  LoadBoth(6, 5);
  Press(idMake3D);
  // QDir::System is needed for device nodes to be listed.
  const auto devEntries = [] {
    return QDir("/dev").entryList(QDir::AllEntries | QDir::Hidden |
                                  QDir::System);
  };
  const QStringList before = devEntries();
  Save("/dev/full");
  EXPECT_THAT(NoticeTexts(), ElementsAre("Fill not Made!!!"));
  EXPECT_EQ(devEntries(), before) << "nothing made beside the device";
}

// The folder is moved away as soon as the temporary file appears in it. That
// is a race the save nearly always loses, as it has megabytes to write after
// creating the file; a save that wins it is simply tried again.
TEST_F(LoadSaveNoticeTest, FolderMovedAwayDuringTheSaveFailsTheSave) {
  LoadBoth(2000, 1500);
  Press(idMake3D);
  const std::string inner = FolderPath() + "/pairs";
  const std::string moved = FolderPath() + "/moved";
  bool movedMidSave = false;
  for (int attempt = 0; attempt < 5 && !movedMidSave; ++attempt) {
    std::filesystem::remove_all(inner);
    std::filesystem::remove_all(moved);
    std::filesystem::create_directory(inner);
    WriteBytes(inner + "/out.tga", "the earlier picture");
    // The watch starts after out.tga is written, so that file does not trigger it, and before the
    // save, so the event is queued even if the thread starts late.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, inner.c_str(), IN_CREATE), 0);
    std::error_code ignored;
    // The error code overload keeps a failed rename from throwing, which in a thread would end the
    // program.
    std::thread mover([&] {
      alignas(inotify_event) char event[sizeof(inotify_event) + 256];
      if (read(watch, event, sizeof event) > 0)
        std::filesystem::rename(inner, moved, ignored);
    });
    vModalAnswers::Reset();
    Save(inner + "/out.tga");
    mover.join();
    close(watch);
    // A save that beat the move raises no notice, and the next attempt starts from fresh folders.
    movedMidSave = !NoticeTexts().empty();
  }
  ASSERT_TRUE(movedMidSave) << "every save ended before the folder moved";
  EXPECT_THAT(NoticeTexts(), ElementsAre("Error in data!!!"));
  EXPECT_EQ(
      QDir(QString::fromStdString(moved)).entryList(QDir::Files | QDir::Hidden),
      QStringList{"out.tga"})
      << "no temporary file is left behind";
  EXPECT_EQ(ReadBytes(moved + "/out.tga"), "the earlier picture");
  // The save must not bring the old folder back.
  EXPECT_FALSE(std::filesystem::exists(inner));
}

} // namespace
