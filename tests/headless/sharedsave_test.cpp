// Saving among other users: planted links, other users' files, owners,
// setuid bits, hard links and folders that take no new file.

#include "platform/atomicfile.h"
#include "tests/support/batchprocess.h"
#include "tests/support/filebytes.h"
#include "tests/support/otheruser.h"
#include "tests/support/scratchmount.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The old content is 39 bytes and the new one 3, so a save that writes over the file without
// cutting it to length leaves a tail that the comparisons catch.
const std::string kOld = "the earlier, longer content of the file";
const std::string kNew = "new";

// Runs as root in a temporary folder that other users can reach, so that a test can set any owner
// and mode and then save as root or, through RunAs, as kNobody.
class SharedSaveTest : public testing::Test {
protected:
  void SetUp() override {
    // A skip here keeps the test body from running but not TearDown, which therefore checks that
    // base was set.
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, to act as a second user " << kNobody;
    std::string pattern = fs::temp_directory_path() / "sharedsave.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    ASSERT_EQ(FolderClosedToOthers(base), "")
        << "user " << kNobody << " cannot reach the temporary directory";
  }
  void TearDown() override {
    if (!base.empty())
      fs::remove_all(base);
  }

  std::string Folder(const std::string &name, mode_t mode, uid_t owner = 0) {
    const std::string path = base + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    // The mode given to mkdir is cut by the umask, so chmod sets it exactly, with the sticky bit
    // where asked. The owner's number serves as the group's too.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    return path;
  }
  static std::string File(const std::string &path, mode_t mode, uid_t owner,
                          const std::string &content = kOld) {
    WriteBytes(path, content);
    // The owner is set before the mode, because on Linux chown clears the setuid and setgid bits
    // of an executable file; in the other order a 06755 file would lose them.
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  static struct stat Info(const std::string &path) {
    // lstat describes the name itself, so a link is not mistaken for the file it leads to.
    struct stat info = {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
  }
  static std::vector<std::string> Names(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static bool Save(const std::string &path, const std::string &content,
                   bool sizeKnown = true) {
    AtomicFileWriter writer;
    const std::uint64_t size =
        sizeKnown ? content.size() : AtomicFileWriter::kUnknownSize;
    // Stops at the first step that fails, so Commit is reached only after a full write; true means
    // all three succeeded.
    return writer.Open(path.c_str(), size) &&
           writer.Write(content.data(), content.size()) && writer.Commit();
  }

  std::string base;
};

// Another user plants out.tga -> notes.conf in a folder like /tmp; a save
// to out.tga must not replace notes.conf, nor write anything anywhere.
TEST_F(SharedSaveTest, LinkPlantedByAnotherUserInASharedFolderIsRefused) {
  // 01777 is writable by all with the sticky bit, which lets users add names but not remove each
  // other's.
  const std::string shared = Folder("shared", 01777);
  const std::string home = Folder("home", 0755);
  const std::string notes = File(home + "/notes.conf", 0644, 0, "my notes");
  const std::string out = shared + "/out.tga";
  // The link is made as kNobody so that it belongs to that user; made by root, the folder's owner,
  // it would be one that is followed.
  ASSERT_TRUE(
      RunAs(kNobody, [&] { return symlink(notes.c_str(), out.c_str()) == 0; }));

  // Tried with the size known and unknown, as the refusal must not depend on it.
  EXPECT_FALSE(Save(out, kNew));
  EXPECT_FALSE(Save(out, kNew, false));
  EXPECT_EQ(ReadBytes(notes), "my notes");
  EXPECT_TRUE(fs::is_symlink(out));
  // The folder listings would show a temporary file left behind in either place.
  EXPECT_EQ(Names(shared), std::vector<std::string>{"out.tga"});
  EXPECT_EQ(Names(home), std::vector<std::string>{"notes.conf"});
}

// The same through the batch tool: the file cannot be made (status 8).
TEST_F(SharedSaveTest, BatchToolDoesNotSaveThroughAPlantedLink) {
  const std::string shared = Folder("shared", 01777);
  const std::string home = Folder("home", 0755);
  const std::string notes = File(home + "/notes.conf", 0644, 0, "my notes");
  const std::string out = shared + "/out.tga";
  ASSERT_TRUE(
      RunAs(kNobody, [&] { return symlink(notes.c_str(), out.c_str()) == 0; }));
  TgaFixture eye;
  eye.Write(home + "/L.tga");
  eye.Write(home + "/R.tga");
  const BatchRun run = RunBatch(base, {home + "/L.tga", home + "/R.tga", out});
  EXPECT_EQ(run.status, 8) << run.err;
  EXPECT_EQ(ReadBytes(notes), "my notes");
  EXPECT_EQ(Names(shared), std::vector<std::string>{"out.tga"});
}

// Everywhere else a link is followed, as opening through it would be with
// the kernel's protection on.
TEST_F(SharedSaveTest, LinkIsFollowedWhereTheKernelWouldFollowIt) {
  // Writable by all, so that a save by kNobody is not held back by the folder the link leads to.
  const std::string real = Folder("real", 0777);
  // clang-format off
  const struct {
    const char *what;
    // The first three rows are shared sticky folders where the link belongs to the saver or to the
    // folder's owner. The last two lack the sticky bit or write permission for all, so whose link
    // it is does not matter: 01775 has the sticky bit, but others may not write.
    mode_t folderMode; uid_t folderOwner; uid_t linkOwner; uid_t saver;
  } cases[] = {
    {"the saver's own link",            01777, 0,       kNobody, kNobody},
    {"a link of the folder's owner",    01777, 0,       0,       kNobody},
    {"a link of another folder owner",  01777, kNobody, kNobody, 0      },
    {"an ordinary folder",              0777,  0,       kNobody, 0      },
    {"a sticky folder not all may write", 01775, 0,     kNobody, 0      },
  };
  // clang-format on
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder =
        Folder(std::string("links").append(std::to_string(n++)), c.folderMode,
               c.folderOwner);
    // Writes the old content again for each case; otherwise the new content left by the case
    // before would make a save that did nothing look right.
    const std::string target = File(real + "/picture.tga", 0666, kNobody);
    const std::string link = folder + "/out.tga";
    // A relative link is resolved from the folder it stands in, so this one fails if it is taken
    // from the working directory.
    ASSERT_EQ(symlink("../real/picture.tga", link.c_str()), 0);
    // lchown changes the link's own owner, where chown would follow it and change the picture's.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    EXPECT_TRUE(RunAs(c.saver, [&] { return Save(link, kNew); }));
    EXPECT_EQ(ReadBytes(target), kNew);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(real), std::vector<std::string>{"picture.tga"});
  }
}

// A file another user left in a shared folder may be there to be written
// into; only the saver's files and the folder owner's are.
TEST_F(SharedSaveTest, AnotherUsersFileInASharedFolderIsRefused) {
  // clang-format off
  const struct {
    const char *what;
    // The files have mode 0666, so permission bits refuse nobody and the outcome rests on the
    // owners and the folder. A sticky folder writable only by its group, 01770, already counts as
    // shared here, while a link in a 01775 folder is followed.
    mode_t folderMode; uid_t fileOwner; uid_t saver; bool saved;
  } cases[] = {
    {"another user's file",        01777, kNobody, 0,       false},
    {"in a folder its group writes", 01770, kNobody, 0,     false},
    {"the folder owner's file",    01777, 0,       kNobody, true },
    {"the saver's own file",       01777, kNobody, kNobody, true },
    {"in an ordinary folder",      0777,  kNobody, 0,       true },
  };
  // clang-format on
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder =
        Folder(std::string("f").append(std::to_string(n++)), c.folderMode);
    const std::string file = File(folder + "/picture.tga", 0666, c.fileOwner);
    EXPECT_EQ(RunAs(c.saver, [&] { return Save(file, kNew); }), c.saved);
    EXPECT_EQ(ReadBytes(file), c.saved ? kNew : kOld);
    // A new file put in place of the old one would belong to the saver, so the owner is checked
    // even where the save succeeds.
    EXPECT_EQ(Info(file).st_uid, c.fileOwner);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"picture.tga"});
  }
}

// A save changes the content only: whose file it is, its mode and its other
// names stay, and a folder the saver cannot write does not stop it.
TEST_F(SharedSaveTest, SavedFileStaysTheSameFile) {
  // clang-format off
  const struct {
    const char *what;
    mode_t folderMode; uid_t owner; mode_t mode; uid_t saver; bool hardLink;
    // Root's save keeps the setuid and setgid bits, but a write by an ordinary user makes the
    // system drop them, so 06777 ends as 0777.
    mode_t savedMode;
  } cases[] = {
    {"another user's file, saved by root", 0755, kNobody, 0640,  0,       false, 0640 },
    {"a setuid file, saved by root",       0755, kNobody, 06755, 0,       false, 06755},
    {"root's setuid file, saved by another", 0777, 0,     06777, kNobody, false, 0777 },
    {"a file with a second name",          0755, 0,       0644,  0,       true,  0644 },
    {"own file in a folder not writable",  0755, kNobody, 0644,  kNobody, false, 0644 },
  };
  // clang-format on
  int n = 0;
  for (const auto &c : cases) {
    for (const bool sizeKnown : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (sizeKnown ? "" : ", size unknown"));
      const std::string folder =
          Folder(std::string("f").append(std::to_string(++n)), c.folderMode);
      const std::string file = File(folder + "/picture.tga", c.mode, c.owner);
      // The second name lies outside the folder, so the listing below must still show the picture
      // alone.
      const std::string other = base + "/other" + std::to_string(n);
      if (c.hardLink) {
        ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
      }
      EXPECT_TRUE(RunAs(c.saver, [&] { return Save(file, kNew, sizeKnown); }));
      EXPECT_EQ(ReadBytes(file), kNew);
      const struct stat info = Info(file);
      EXPECT_EQ(info.st_uid, c.owner);
      EXPECT_EQ(info.st_gid, c.owner);
      // The mask leaves out the file type, which st_mode holds too, and keeps the permission,
      // setuid, setgid and sticky bits.
      EXPECT_EQ(info.st_mode & 07777, c.savedMode);
      if (c.hardLink) {
        // New content under the other name shows that the file itself was written; a rename over
        // the first name would leave the old content here and a link count of 1.
        EXPECT_EQ(ReadBytes(other), kNew);
        EXPECT_EQ(info.st_nlink, 2u);
      }
      EXPECT_EQ(Names(folder), std::vector<std::string>{"picture.tga"});
    }
  }
}

// A file written in place has its space reserved before the first byte is
// overwritten, so a full disk leaves it as it was.
TEST_F(SharedSaveTest, FullDiskLeavesAFileWrittenInPlaceAsItWas) {
  const std::string folder = Folder("disk", 0755);
  // A file system of 64 KiB, small enough to fill quickly; the picture takes 20000 bytes of it.
  ScratchMount disk(folder, 64 << 10);
  if (!disk.Problem().empty())
    GTEST_SKIP() << disk.Problem();
  const std::string original(20000, 'o');
  const std::string file = File(folder + "/picture.tga", 0644, 0, original);
  // The second name calls for writing in place, since replacing the file would part the two names.
  ASSERT_EQ(link(file.c_str(), (folder + "/second.tga").c_str()), 0);
  {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    // Flushing each 4096 bytes makes a full disk show at once and end the loop, instead of the
    // bytes waiting in the stream's buffer.
    while (filler << std::string(4096, 'f') << std::flush)
      ;
  }
  for (const bool sizeKnown : {true, false}) {
    SCOPED_TRACE(sizeKnown ? "size known" : "size unknown");
    // The new content is twice the old, so the file's own space cannot hold it and the missing
    // 20000 bytes are not to be had. Writing before reserving would leave some of the old bytes
    // replaced.
    EXPECT_FALSE(Save(file, std::string(40000, 'n'), sizeKnown));
    EXPECT_EQ(ReadBytes(file), original);
  }
}

} // namespace
