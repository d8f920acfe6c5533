#include "tests/support/batchfoldertest.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using BatchCliTest = BatchFolderTest;

TgaFixture Eye(int seed) {
  TgaFixture eye;
  eye.width = 8;
  eye.height = 5;
  eye.color = [seed](int x, int y) {
    return static_cast<std::uint32_t>((x * 31 + seed) % 256 << 16 |
                                      (y * 47 + x * seed) % 256 << 8 |
                                      (x * y + seed * 9) % 256);
  };
  return eye;
}

TEST_F(BatchCliTest, FolderMakesEveryPairAndNamesEachFailure) {
  TgaFixture deep = Eye(5);
  deep.pixelDepth = 32;
  Write("in/a_L.tga", Eye(1));
  Write("in/a_r.TGA", Eye(2));
  Write("in/B_l.Tga", Eye(3));
  Write("in/B_R.tga", Eye(4));
  Write("in/bad_L.tga", deep);
  Write("in/bad_R.tga", Eye(6));
  Write("in/lone_L.tga", Eye(7));
  Write("in/solo_r.tga", Eye(13));
  Write("in/dup_L.tga", Eye(8));
  Write("in/dup_l.tga", Eye(9));
  Write("in/dup_R.tga", Eye(10));
  Write("in/old_3D.tga", Eye(11));
  Write("in/notes_L.txt", Eye(12));

  const std::vector<std::string> settings = {
      "--colored", "--dx", "2", "--dy", "-1", "--brightness", "9"};
  std::vector<std::string> args = settings;
  args.insert(args.end(), {"--dir", Path("in"), Path("out/made")});
  const BatchRun run = Batch(args);

  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "2 of 6 made"));
  EXPECT_TRUE(Has(run.err, Path("in/bad_L.tga") + ": 3TGA not 24 bit !!!"));
  EXPECT_TRUE(Has(run.err, Path("in/lone_L.tga") + ": no right picture"));
  EXPECT_TRUE(Has(run.err, Path("in/solo_r.tga") + ": no left picture"));
  EXPECT_TRUE(
      Has(run.err, "more than one left picture: " + Path("in/dup_L.tga") +
                       ", " + Path("in/dup_l.tga")));
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "a bar off a terminal";
  std::vector<std::string> made;
  for (const auto &entry :
       std::filesystem::directory_iterator(Path("out/made")))
    made.push_back(entry.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"B_3D.tga", "a_3D.tga"}));

  // Each is the file that one pair on its own gives.
  const struct {
    const char *left;
    const char *right;
    const char *made;
  } pairs[] = {{"in/a_L.tga", "in/a_r.TGA", "out/made/a_3D.tga"},
               {"in/B_l.Tga", "in/B_R.tga", "out/made/B_3D.tga"}};
  for (const auto &pair : pairs) {
    std::vector<std::string> one = settings;
    one.insert(one.end(), {Path(pair.left), Path(pair.right), Path("one.tga")});
    ASSERT_EQ(Batch(one).status, 0);
    EXPECT_TRUE(ReadBytes(Path(pair.made)) == ReadBytes(Path("one.tga")))
        << pair.made;
  }
}

TEST_F(BatchCliTest, FolderOfGoodPairsSucceedsAtAnyNumberOfJobs) {
  for (int i = 0; i < 5; ++i) {
    Write("in/p" + std::to_string(i) + "_L.tga", Eye(i));
    Write("in/p" + std::to_string(i) + "_R.tga", Eye(i + 20));
  }
  const BatchRun one = Batch({"--jobs", "1", "--dir", Path("in"), Path("one")});
  const BatchRun all = Batch({"--dir", Path("in"), Path("all")});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(Has(all.err, "5 of 5 made"));
  for (int i = 0; i < 5; ++i) {
    const std::string name = "/p" + std::to_string(i) + "_3D.tga";
    EXPECT_GT(ReadBytes(Path("one") + name).size(), 18u);
    EXPECT_TRUE(ReadBytes(Path("one") + name) == ReadBytes(Path("all") + name));
  }
}

TEST_F(BatchCliTest, FolderThatCannotBeReadIsRefused) {
  const BatchRun run = Batch({"--dir", Path("none"), Path("out")});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(Has(run.err, Path("none")));
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

TEST_F(BatchCliTest, BadArgumentsPrintTheUsageAndExit2) {
  const std::string l = Write("l.tga", Eye(1));
  const std::string r = Write("r.tga", Eye(2));
  const std::string o = Path("o.tga");
  const std::vector<std::string> cases[] = {
      {},
      {l},
      {l, r, Path("o.bmp")},
      {l, r, Path("o")},
      {"--format", "png", l, r, o},
      {"--format", "gif", l, r, "-"},
      {"--quality", "0", l, r, Path("o.jpg")},
      {"--split", l, r, o, "-"},
      {"--dir", Path("."), Path("out"), "--split"},
      {l, r, o, o},
      {"--dir", Path(".")},
      {"--bogus", l, r, o},
      {l, r, o, "--dx"},
      {"--dx", "3px", l, r, o},
      {"--dy", "99999999999", l, r, o},
      {"--brightness", "51", l, r, o},
      {"--brightness=-51", l, r, o},
      {"--points", "1,2", l, r, o},
      {"--points", "1,2", "3", l, r, o},
      {"--points", "1,2", "3,4", "--dx", "1", l, r, o},
      {"--jobs", "0", "--dir", Path("."), Path("out")},
      {"--colored=1", l, r, o},
  };
  for (const auto &args : cases) {
    std::string shown;
    for (const std::string &arg : args)
      shown += arg + " ";
    SCOPED_TRACE(shown);
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Usage: tandem-batch"));
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(o));
  }
}

TEST_F(BatchCliTest, HelpListsEveryExitStatusAndVersionPrintsOne) {
  const BatchRun help = Batch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "Usage: tandem-batch"));
  for (int status = 0; status <= 14; ++status) {
    if (status == 10)
      continue; // a picture not loaded: only the window meets it
    char line[16];
    std::snprintf(line, sizeof line, "\n%3d  ", status);
    EXPECT_TRUE(Has(help.out, line));
  }
  const BatchRun version = Batch({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tandem-batch (Lumivex) ", 0), 0u);
}

} // namespace
