/*
 * Runs AtomicFileWriter on real files in a fresh folder for each test and looks at what is on disk
 * afterwards. The calls follow one order: Open with a path and perhaps a size, Write and Rewrite,
 * then Commit, whose result says whether the target now holds the new content. After a refusal or
 * failure the tests look for the target's earlier bytes and for a folder listing with no extra
 * entry. Failing disks come from a size limit in a child process or from a scratch mount.
 */
#include "platform/atomicfile.h"

#include "tests/support/filebytes.h"
#include "tests/support/scratchmount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AtomicFileWriterTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "atomicfile.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    target = folder + "/picture.tga";
  }
  void TearDown() override { fs::remove_all(folder); }

  // Names come in no set order, so tests compare the list only where one name is expected and
  // otherwise count it. Names starting with a dot are listed too, so a hidden temporary file would
  // be seen.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    return names;
  }
  static unsigned Mode(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  static bool Save(const std::string &path, const std::string &content) {
    AtomicFileWriter writer;
    return writer.Open(path.c_str()) &&
           writer.Write(content.data(), content.size()) && writer.Commit();
  }

  std::string folder;
  std::string target;
  const std::vector<std::string> onlyTarget = {"picture.tga"};
};

TEST_F(AtomicFileWriterTest, ReplacesWholeFileAndKeepsItsPermissions) {
  // A new file gets 0666 less the umask, here 0644. The umask belongs to the whole process, so the
  // earlier one is put back for later tests.
  const mode_t mask = umask(022);
  ASSERT_TRUE(Save(target, "a first, longer content"));
  EXPECT_EQ(Mode(target), 0644u);
  umask(mask);

  // 0640 differs from the 0644 the first save gave, so finding it after the second save shows that
  // the replaced file's own mode was kept.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(Save(target, "short"));
  EXPECT_EQ(ReadBytes(target), "short");
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(Entries(), onlyTarget);
}

// Bytes already written can be written again before the Commit, on every
// path: a new file, one replaced, one written in place (another hard link
// to it) with its size given or held until the Commit; never past what was
// written.
TEST_F(AtomicFileWriterTest, BytesWrittenCanBeRewrittenBeforeTheCommit) {
  const struct {
    const char *what;
    bool exists;
    bool linked;
    bool sized;
  } cases[] = {
      {"a new file", false, false, false},
      {"a file replaced", true, false, true},
      {"in place, held", true, true, false},
      {"in place, its size given", true, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.exists)
      WriteBytes(target, "an older content, longer than the new one");
    // With a second name the file must stay the same file: a new one renamed over the target would
    // leave link.tga with the older content.
    if (c.linked)
      fs::create_hard_link(target, folder + "/link.tga");
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target.c_str(),
                            c.sized ? 12 : AtomicFileWriter::kUnknownSize));
    EXPECT_TRUE(writer.Rewritable());
    ASSERT_TRUE(writer.Write("abcdefgh", 8));
    // Of abcdefgh this makes abXYefgh. The next two calls must fail: 7 + 2 ends at 9, past the 8
    // bytes written, and offset 9 lies past them even with nothing to write.
    EXPECT_TRUE(writer.Rewrite(2, "XY", 2));
    EXPECT_FALSE(writer.Rewrite(7, "XY", 2));
    EXPECT_FALSE(writer.Rewrite(9, "", 0));
    // These bytes must land at offset 8, not behind the last rewrite. The rewrite at 10 then ends
    // exactly at 12, the furthest it may reach.
    ASSERT_TRUE(writer.Write("ijkl", 4));
    EXPECT_TRUE(writer.Rewrite(0, "01", 2));
    EXPECT_TRUE(writer.Rewrite(10, "KL", 2));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadBytes(target), "01XYefghijKL");
    if (c.linked) {
      EXPECT_EQ(ReadBytes(folder + "/link.tga"), "01XYefghijKL");
    }
  }
}

TEST_F(AtomicFileWriterTest, OddAndLongestNamesAreSavedUnderThemselves) {
  // 255 bytes is the longest name common Linux file systems take, so a temporary name made by
  // adding to the target's own would not fit.
  for (const std::string &name :
       {std::string("-n 'quoted' \"too\" \xC3\x84rger \xE7\xAB\x8B.tga"),
        std::string(255, 'n')}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Save(folder + "/" + name, "content"));
    EXPECT_EQ(ReadBytes(folder + "/" + name), "content");
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    fs::remove(folder + "/" + name);
  }
}

TEST_F(AtomicFileWriterTest, LinkIsFollowedAndStaysALink) {
  fs::create_directory(folder + "/real");
  const std::string real = folder + "/real/picture.tga";
  WriteBytes(real, "old");
  fs::create_symlink("real/picture.tga", target);
  ASSERT_TRUE(Save(target, "new"));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(ReadBytes(real), "new");
  EXPECT_EQ(Entries().size(), 2u) << "the link and the folder";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/real"), {}), 1);
}

TEST_F(AtomicFileWriterTest, LinksAreFollowedToTheEndOrRefused) {
  fs::create_directory(folder + "/real");
  const std::string real = folder + "/real/picture.tga";
  const struct {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links; // name, target
    bool saved;
  } cases[] = {
      {"a chain of links",
       {{"picture.tga", "hop"}, {"hop", "real/picture.tga"}},
       true},
      {"a link to no file yet", {{"picture.tga", "real/picture.tga"}}, true},
      {"a loop", {{"picture.tga", "hop"}, {"hop", "picture.tga"}}, false},
      {"a link to a folder", {{"picture.tga", "real"}}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no file here, so a refused save must read as empty and a passed one
    // can only hold what it wrote itself.
    fs::remove(real);
    for (const auto &[name, linked] : c.links)
      fs::create_symlink(linked, folder + "/" + name);
    EXPECT_EQ(Save(target, "new"), c.saved);
    EXPECT_EQ(ReadBytes(real), c.saved ? "new" : "");
    EXPECT_EQ(Entries().size(), c.links.size() + 1) << "no temporary file";
    for (const auto &link : c.links)
      fs::remove(folder + "/" + link.first);
  }
}

// The writer knows the whole size from the start; content of another size
// is a fault of the caller and is not saved.
TEST_F(AtomicFileWriterTest, ContentOfAnotherSizeThanGivenIsNotSaved) {
  WriteBytes(target, "old");
  for (const std::string content : {"shorter", "much longer than given"}) {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target.c_str(), 10));
    // The contents are 7 and 22 bytes against the 10 promised. The result of Write is left
    // unchecked because too short a content can only be known at the Commit.
    writer.Write(content.data(), content.size());
    EXPECT_FALSE(writer.Commit()) << content;
  }
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(Entries(), onlyTarget);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(target.c_str(), 10));
  EXPECT_TRUE(writer.Write("0123456789", 10) && writer.Commit());
  EXPECT_EQ(ReadBytes(target), "0123456789");
}

TEST_F(AtomicFileWriterTest, RefusesUnwritableTargetsAndCreatesNothing) {
  WriteBytes(target, "kept");
  // Renaming over a file needs rights on its folder only, so a read-only target is refused only if
  // Open looks at the file itself.
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  fs::create_directory(folder + "/sub");
  for (const std::string &path :
       {target, folder + "/missing/picture.tga", folder + "/sub"}) {
    AtomicFileWriter writer;
    EXPECT_FALSE(writer.Open(path.c_str())) << path;
  }
  EXPECT_FALSE(fs::exists(folder + "/missing"));
  EXPECT_EQ(ReadBytes(target), "kept");
  EXPECT_EQ(fs::directory_iterator(folder + "/sub"), fs::directory_iterator());
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(AtomicFileWriterTest, WithoutCommitTargetStaysAndTemporaryGoes) {
  WriteBytes(target, "old");
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target.c_str()));
    ASSERT_TRUE(writer.Write("new", 3));
    EXPECT_EQ(Entries().size(), 2u) << "temporary file beside the target";
  }
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(Entries(), onlyTarget);
}

// The batch tool saves from several threads at once; none may see another's
// passing change of the process-wide umask.
TEST_F(AtomicFileWriterTest, ThreadsSavingAtOnceGetTheUsualPermissions) {
  const mode_t mask = umask(022);
  {
    // The block makes the threads join before anything is checked. The umask can only be read by
    // setting it, so the call after the block both restores the old value and shows whether 022
    // was still in force.
    std::vector<std::jthread> savers;
    for (int t = 0; t < 8; ++t)
      savers.emplace_back([this, t] {
        for (int i = 0; i < 40; ++i)
          Save(folder + "/" + std::to_string(t) + "_" + std::to_string(i), "x");
      });
  }
  EXPECT_EQ(umask(mask), 022u);
  int files = 0;
  int otherModes = 0;
  for (const auto &entry : fs::directory_iterator(folder)) {
    ++files;
    otherModes += Mode(entry.path()) != 0644u;
  }
  EXPECT_EQ(files, 8 * 40);
  EXPECT_EQ(otherModes, 0) << "files not 0644";
}

TEST_F(AtomicFileWriterTest, FailedWriteLeavesTargetAndNoTemporaryFile) {
  const std::string original(10000, 'o');
  WriteBytes(target, original);
  // The size limit would stay on this process, so a child takes it. The child leaves by _exit,
  // which skips the fixture's TearDown, so the folder is still there for the parent to check.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit fails writes the way a full disk does.
    const rlimit limit = {4096, 4096};
    // Passing the limit raises SIGXFSZ, which kills the process by default; with it ignored, the
    // write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      _exit(8);
    AtomicFileWriter writer;
    const std::string content(20000, 'n');
    const bool opened = writer.Open(target.c_str());
    const bool wrote = writer.Write(content.data(), content.size());
    const bool committed = writer.Commit();
    // Only the wanted outcome gives 0: opened, write failed, commit failed. A write and a commit
    // that both passed would give 2 + 4 = 6.
    _exit((opened ? 0 : 1) | (wrote ? 2 : 0) | (committed ? 4 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not opened, 2: write passed, 4: commit passed, 8: no limit";
  EXPECT_EQ(ReadBytes(target), original);
  EXPECT_EQ(Entries(), onlyTarget);
}

TEST_F(AtomicFileWriterTest, FullOrReadOnlyDiskLeavesTargetAndNoTemporary) {
  const std::string original = "the earlier picture";
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    ScratchMount disk(folder, 64 << 10);
    if (!disk.Problem().empty())
      GTEST_SKIP() << disk.Problem();
    WriteBytes(target, original);
    if (readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    EXPECT_FALSE(Save(target, std::string(1 << 20, 'n')));
    EXPECT_EQ(ReadBytes(target), original);
    EXPECT_EQ(Entries(), onlyTarget);
  }
}

TEST_F(AtomicFileWriterTest, FolderGoneBeforeCommitFailsAndLeavesNoTemporary) {
  const std::string inner = folder + "/pairs";
  const std::string moved = folder + "/moved";
  const std::string original = "the earlier picture";
  const struct {
    const char *what;
    bool recreated;
  } cases[] = {{"moved away", false}, {"removed, made again", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(inner);
    fs::remove_all(moved);
    fs::create_directory(inner);
    WriteBytes(inner + "/picture.tga", original);
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open((inner + "/picture.tga").c_str()));
    ASSERT_TRUE(writer.Write("new", 3));
    if (c.recreated) {
      fs::remove_all(inner);
      fs::create_directory(inner);
    } else {
      fs::rename(inner, moved);
    }
    // The writer is still alive when the folder is listed below, so Commit itself must clear the
    // temporary file, not the destructor. A folder made again under the old name must stay empty.
    EXPECT_FALSE(writer.Commit());
    const std::string left = c.recreated ? inner : moved;
    EXPECT_EQ(std::distance(fs::directory_iterator(left), {}),
              c.recreated ? 0 : 1)
        << "only the earlier file, and no temporary one, in " << left;
    if (!c.recreated) {
      EXPECT_EQ(ReadBytes(moved + "/picture.tga"), original);
    }
  }
}

// Content many times the piece the disk is asked to start writing, in
// pieces of odd sizes: a new file, one replaced, one written in place (it
// has a second name) with its size given and without.
TEST_F(AtomicFileWriterTest, LargeContentArrivesWholeOnEveryPath) {
  std::string content(40 << 20, '\0');
  // Each byte is bits 24 to 31 of the product: i = 1 gives 158, i = 2 gives 60. With bytes that
  // vary like this, a lost or misplaced piece shows.
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 2654435761u >> 24);
  const struct {
    const char *what;
    bool exists, linked, sized;
  } cases[] = {{"new", false, false, true},
               {"replaced", true, false, false},
               {"in place, size given", true, true, true},
               {"in place, size unknown", true, true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.exists)
      WriteBytes(target, "an earlier picture");
    if (c.linked)
      fs::create_hard_link(target, folder + "/other name");
    AtomicFileWriter writer;
    ASSERT_TRUE(
        writer.Open(target.c_str(),
                    c.sized ? content.size() : AtomicFileWriter::kUnknownSize));
    // Pieces grow as 1, 10, 37, 118 and so on. The offset moves by the piece just written before
    // the next size is worked out, and the last piece is cut to what remains, so the loop ends
    // exactly at the content's size.
    for (std::size_t at = 0, piece = 1; at < content.size();
         at += piece, piece = piece * 3 + 7) {
      piece = std::min(piece, content.size() - at);
      ASSERT_TRUE(writer.Write(content.data() + at, piece));
    }
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(ReadBytes(target) == content);
    if (c.linked) {
      EXPECT_TRUE(ReadBytes(folder + "/other name") == content);
    }
    EXPECT_EQ(Entries().size(), c.linked ? 2u : 1u);
  }
}

} // namespace
