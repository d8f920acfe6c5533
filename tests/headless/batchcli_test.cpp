/*
 * Runs the tandem-batch tool on small generated pictures and checks its exit status, its messages
 * and the files it leaves. Eye makes the pictures, Write puts them in the test's folder, and Batch
 * runs the tool with a list of arguments and returns status, output and error text. The bytes made
 * are compared with those of a second run that must match: a folder's pair with the same pair
 * alone, one job with the default, a shortened option with its full name. Tests of refused
 * arguments also check that no output appeared.
 */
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

// The pixels depend on position and seed alone, so the same call later gives the same bytes to
// compare with. Each of the three components is brought under 256 before it is shifted, so none
// spills into its neighbour: seed 1 at (0, 0) gives 1, 0 and 9, packed as 0x010009.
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
  // These two left names differ only in the case of the L, so the file system must tell case
  // apart. The three dup files count as one failure, beside bad, lone and solo; old_3D.tga and
  // notes_L.txt are the 2 skipped.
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
  EXPECT_TRUE(Has(run.err, "2 made, 4 failed, 2 files skipped"));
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
  // The folder is listed in no set order. Sorting goes by byte value, which puts B before a. The
  // names also show that the stem keeps its case while _r.TGA and _l.Tga both end up as _3D.tga.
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
  // Without --jobs the tool uses its default number; that may change the order of the work, but
  // not a byte of the results.
  const BatchRun all = Batch({"--dir", Path("in"), Path("all")});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(Has(all.err, "5 made, 0 failed, 0 files skipped"));
  for (int i = 0; i < 5; ++i) {
    const std::string name = "/p" + std::to_string(i) + "_3D.tga";
    // A TGA header takes 18 bytes, so a larger file holds picture data too. Without this check,
    // two empty results would pass as equal.
    EXPECT_GT(ReadBytes(Path("one") + name).size(), 18u);
    EXPECT_TRUE(ReadBytes(Path("one") + name) == ReadBytes(Path("all") + name));
  }
}

TEST_F(BatchCliTest, FolderThatCannotBeReadIsRefused) {
  const BatchRun run = Batch({"--dir", Path("none"), Path("out")});
  // An unreadable input folder has its own status, apart from 1 for failed pairs and 2 for usage
  // errors, and it must be noticed before the output folder is made.
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(Has(run.err, Path("none")));
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// A usage error is one line that says what is wrong, and where to read
// more, as GNU tools give it; nothing is written.
TEST_F(BatchCliTest, UsageErrorsSayWhatIsWrongInOneLine) {
  const std::string l = Write("l.tga", Eye(1));
  const std::string r = Write("r.tga", Eye(2));
  const std::string o = Path("o.tga");
  // The problem is looked for inside the first error line, so it may be shorter than the message.
  // The number rows cover different faults: 3px has text after the digits, 99999999999 is beyond a
  // 32-bit int, and 51 and -51 are whole numbers the option does not take.
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{}, "missing LEFT, RIGHT or OUT"},
      {{l}, "missing LEFT, RIGHT or OUT"},
      {{l, r, Path("o.bmp")},
       "not a .tga, .png, .jpg, .jpeg, .mpo, .jps, .webp or .gif name"},
      {{l, r, Path("o")},
       "not a .tga, .png, .jpg, .jpeg, .mpo, .jps, .webp or .gif name"},
      {{"--format", "png", l, r, o}, "--format does not match the name"},
      {{"--format", "bmp", l, r, "-"},
       "--format: not tga, png, jpeg, mpo, jps, webp or gif: 'bmp'"},
      {{"--quality", "0", l, r, Path("o.jpg")}, "--quality: not a number"},
      {{"--split", l, r, o, "-"}, "--split writes files"},
      {{"--dir", Path("."), Path("out"), "--split"},
       "cannot be given together"},
      {{l, r, o, o}, "too many arguments"},
      {{"--dir", Path(".")}, "--dir needs IN and OUTDIR"},
      {{"--bogus", l, r, o}, "unknown option '--bogus'"},
      {{"-x", l, r, o}, "unknown option '-x'"},
      {{l, r, o, "--dx"}, "--dx needs a value"},
      {{"--dx", "3px", l, r, o}, "--dx: not a number"},
      {{"--dy", "99999999999", l, r, o}, "--dy: not a number"},
      {{"--brightness", "51", l, r, o}, "--brightness: not a number"},
      {{"--brightness=-51", l, r, o}, "--brightness: not a number"},
      {{"--points", "1,2", l, r, o}, "--points: not a point"},
      {{"--points", "1,2", "3", l, r, o}, "--points: not a point"},
      {{"--points", "1,2", "3,4", "--dx", "1", l, r, o},
       "--points and --dx/--dy cannot be given together"},
      {{"--jobs", "0", "--dir", Path("."), Path("out")},
       "--jobs: not a number"},
      {{"--colored=1", l, r, o}, "'--colored' takes no value"},
      {{"--report", "xml", l, r, o}, "--report: not text or json: 'xml'"},
      // Abbreviations that fit more than one option.
      {{"--s", l, r, o},
       "option '--s' is ambiguous; it could be '--split' '--strip' "
       "'--subsampling' '--swap'"},
      {{"--au", l, r},
       "option '--au' is ambiguous; it could be '--auto' "
       "'--auto-only'"},
      {{"--ver", l, r}, "it could be '--verbose' '--version'"},
      // --help and --version stand alone.
      {{"--version", "foo"}, "--version takes no other argument: 'foo'"},
      {{"--dx", "1", "--help"}, "--help takes no other argument: '--dx'"},
      // The standard input is not read as a picture.
      {{"-", r, o}, "- cannot be read as a picture"},
      {{"--auto-only", l, "-"}, "- cannot be read as a picture"},
      {{"--split", "-", l, r}, "- cannot be read as a picture"},
      {{"--dir", "-", Path("out")}, "--dir takes two folders, not -"},
      // Options that would change nothing in what is made.
      {{"--split", "--method", "half", l, r, o, Path("o2.tga")},
       "--method has no effect with --split"},
      {{"--split", "--colored", l, r, o, Path("o2.tga")},
       "--colored has no effect with --split"},
      {{"--split", "--brightness", "4", l, r, o, Path("o2.tga")},
       "--brightness has no effect with --split"},
      {{"--split", "--layout", "sbs", l, r, o, Path("o2.tga")},
       "--layout has no effect with --split"},
      {{"--layout", "sbs", "--method", "half", l, r, o},
       "--method has no effect with --layout sbs"},
      {{"--layout", "over-under", "--colored", l, r, o},
       "--colored has no effect with --layout over-under"},
      {{"--quality", "50", l, r, Path("o.png")},
       "--quality has no effect on '" + Path("o.png") + "', a PNG file"},
      {{"--subsampling", "420", l, r, o},
       "--subsampling has no effect on '" + o + "', a TGA file"},
      {{"--quality", "50", l, r, "-"},
       "--quality has no effect on the standard output, a TGA file"},
      {{"--quality", "50", "--split", l, r, o, Path("o2.png")},
       "--quality has no effect on '" + o + "', a TGA file and '" +
           Path("o2.png") + "', a PNG file"},
      {{"--quality", "50", "--format", "png", "--dir", Path("."), Path("out")},
       "--quality has no effect on the PNG files --format asks for"},
      {{"--jobs", "2", l, r, o}, "--jobs has no effect without --dir"},
      {{"--verbose", l, r, o}, "--verbose has no effect without --dir"},
      {{"--auto-only", "--method", "half", l, r},
       "--method has no effect with --auto-only"},
      {{"--auto-only", "--format", "png", l, r},
       "--format has no effect with --auto-only"},
      {{"--auto-only", "--quality", "9", l, r},
       "--quality has no effect with --auto-only"},
      {{"--report", "json", l, r, "-"},
       "--report json and OUT - cannot both use the standard output"},
  };
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &arg : c.args)
      shown += arg + " ";
    SCOPED_TRACE(shown);
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, 2);
    // Without a newline, find gives npos, the largest value, and min takes the whole text. The
    // remainder compared below is then empty, so the check fails instead of substr throwing.
    const std::size_t end = std::min(run.err.find('\n'), run.err.size());
    const std::string first = run.err.substr(0, end);
    EXPECT_EQ(first.rfind("tandem-batch: ", 0), 0u) << first;
    EXPECT_TRUE(Has(first, c.problem));
    EXPECT_EQ(run.err.substr(first.size()),
              "\nTry 'tandem-batch --help' for more information.\n");
    EXPECT_EQ(run.out, "");
    // These files are not removed between rows, so one wrongly made by a row fails the later rows
    // too; the first row reported is the one to look at.
    EXPECT_FALSE(std::filesystem::exists(o));
    EXPECT_FALSE(std::filesystem::exists(Path("o2.tga")));
  }
}

TEST_F(BatchCliTest, HelpListsEveryFormEveryOptionAndExitStatus) {
  const BatchRun help = Batch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tandem-batch", 0), 0u);
  for (const char *form :
       {"tandem-batch [options] LEFT RIGHT OUT\n",
        "tandem-batch [options] STEREO OUT\n",
        "tandem-batch [options] --dir IN OUTDIR\n",
        "tandem-batch [options] --split STEREO LEFT.tga RIGHT.tga\n",
        "tandem-batch [options] --auto-only LEFT RIGHT | STEREO\n"})
    EXPECT_TRUE(Has(help.out, form));
  // Each name must open a line after two spaces, so a mention in the middle of a sentence does not
  // count. The space in "--auto " keeps --auto=vertical or --auto-only from standing in for it.
  for (const char *option :
       {"--dx N",          "--dy N",          "--points",
        "--brightness B",  "--method M",      "--colored",
        "--layout L",      "--swap",          "--auto ",
        "--auto=vertical", "--auto=keystone", "--auto=rig",
        "--window W",      "--auto-only",     "--report R",
        "--jobs N",        "--verbose",       "--format F",
        "--quality Q",     "--subsampling S", "--jps-parallel",
        "-h, --help",      "--version",       "--frames N",
        "--fps F",         "--lossless"})
    EXPECT_TRUE(Has(help.out, std::string("\n  ") + option));
  for (int status = 0; status <= 14; ++status) {
    if (status == 10)
      continue; // a picture not loaded: only the window meets it
    // The numbers are aligned right in three places: 0 is looked for with two spaces before it, 14
    // with one. With the newline and the closing zero that takes 7 of the 16 bytes.
    char line[16];
    std::snprintf(line, sizeof line, "\n%3d  ", status);
    EXPECT_TRUE(Has(help.out, line));
  }
}

TEST_F(BatchCliTest, VersionGivesTheLicence) {
  const BatchRun version = Batch({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tandem-batch (Lumivex) ", 0), 0u);
  EXPECT_TRUE(Has(version.out, "\nMIT licence"));
  // The tool prints "licence" and the LICENSE file says "License", hence the two spellings.
  // Checking both keeps what the tool claims in step with the source tree.
  EXPECT_TRUE(Has(ReadBytes(LUMIVEX_SOURCE_DIR "/LICENSE"), "MIT License"));
}

// A long option may be shortened to any start of its name that no other
// option shares.
TEST_F(BatchCliTest, AbbreviatedOptionsAreTheOptionsTheyStartOf) {
  const std::string l = Write("l.tga", Eye(1));
  const std::string r = Write("r.tga", Eye(2));
  // The lists differ in more than shortened names: --dx=2 and --lay=sbs also carry their value
  // after an equals sign, where the full forms give it as the next argument. Equal output files
  // show that the same settings were taken.
  const struct {
    std::vector<std::string> shortened;
    std::vector<std::string> full;
  } cases[] = {
      {{"--col", "--bri", "9", "--dx=2"},
       {"--colored", "--brightness", "9", "--dx", "2"}},
      {{"--lay=sbs", "--sw", "--dy", "-1"},
       {"--layout", "sbs", "--swap", "--dy", "-1"}},
      {{"--me", "half", "--points", "1,1", "2,3"},
       {"--method", "half", "--points", "1,1", "2,3"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shortened[0]);
    std::vector<std::string> shortened = c.shortened;
    shortened.insert(shortened.end(), {l, r, Path("short.tga")});
    std::vector<std::string> full = c.full;
    full.insert(full.end(), {l, r, Path("full.tga")});
    ASSERT_EQ(Batch(shortened).status, 0);
    ASSERT_EQ(Batch(full).status, 0);
    EXPECT_TRUE(ReadBytes(Path("short.tga")) == ReadBytes(Path("full.tga")));
  }
  // --ver fits --verbose as well and is refused as ambiguous; the s is the first letter that
  // decides.
  const BatchRun version = Batch({"--vers"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, Batch({"--version"}).out);
}

// Where each option changes what is made, it is taken.
TEST_F(BatchCliTest, OptionsAreTakenWhereTheyHaveAnEffect) {
  const std::string l = Write("l.tga", Eye(1));
  const std::string r = Write("r.tga", Eye(2));
  Write("in/a_L.tga", Eye(3));
  Write("in/a_R.tga", Eye(4));
  // Some rows sit close to ones refused as having no effect. --subsampling passes with a.jpg and
  // b.tga because one JPEG output is enough, and --brightness passes with --layout sbs, where
  // --method does not. Three rows write to the same out folder, so one that already exists must be
  // accepted.
  const std::vector<std::string> cases[] = {
      {"--quality", "50", l, r, Path("o.jpg")},
      {"--quality", "50", "--format", "jpeg", l, r, "-"},
      {"--subsampling", "420", "--split", l, r, Path("a.jpg"), Path("b.tga")},
      {"--quality", "70", "--dir", Path("in"), Path("out")},
      {"--format", "png", "--verbose", "--jobs", "1", "--dir", Path("in"),
       Path("out")},
      {"--brightness", "5", "--layout", "sbs", l, r, Path("o.tga")},
      {"--swap", "--jps-parallel", "--split", l, r, Path("a.tga"),
       Path("b.tga")},
      {"--report", "json", "--dir", Path("in"), Path("out")},
  };
  for (const auto &args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// Two pictures and no OUT would take the second for OUT: a usage error
// says so, and the second is left as it was.
TEST_F(BatchCliTest, TwoPicturesWithoutOutSayOutIsMissing) {
  const std::string l = Write("l.tga", Eye(1));
  const std::string r = Write("r.tga", Eye(2));
  const std::string jpeg = LUMIVEX_SOURCE_DIR "/samples/aloe_L.jpg";
  const std::string mpo = LUMIVEX_SOURCE_DIR "/samples/aloe.mpo";
  const std::string old = Write("old.tga", Eye(3));
  // With two names the second is taken for OUT, so the first must be a stereo file. If the first
  // holds one eye and the second is a picture, OUT was forgotten: status 2. If the second does not
  // exist, the first is at fault: status 13. After a real stereo file, an existing picture is
  // simply overwritten.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{l, r},
       2,
       "missing OUT: '" + l + "' holds one eye and '" + r +
           "' is a picture too"},
      {{"--dx", "2", jpeg, r}, 2, "missing OUT: '" + jpeg + "' holds one eye"},
      {{"--split", l, r, Path("l2.tga")}, 2, "missing RIGHT-OUT: '" + l + "'"},
      // OUT that does not exist yet is no picture: the STEREO is told.
      {{l, Path("new.tga")}, 13, l + ": holds one picture, not a stereo pair"},
      // A stereo file's anaglyph made again is written over the old one.
      {{mpo, old}, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Has(run.err, c.message));
    // The right picture is compared after every row with a newly made Eye(2), so the row that
    // wrote over it is the one reported.
    EXPECT_TRUE(ReadBytes(r) == Eye(2).Bytes());
  }
  EXPECT_FALSE(std::filesystem::exists(Path("new.tga")));
  EXPECT_FALSE(std::filesystem::exists(Path("l2.tga")));
  // The old picture was OUT in the mpo row, so its bytes must have changed; status 0 alone would
  // not show that the file was written.
  EXPECT_FALSE(ReadBytes(old) == Eye(3).Bytes());
}

} // namespace
