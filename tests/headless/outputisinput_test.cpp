/*
 * Runs the batch tool on small generated pictures whose output names are linked to files the run
 * also reads or makes. Each test writes its inputs, places the links, starts the tool, then
 * examines the exit status, the message and the bytes on disk. In folder mode a refusal costs only
 * the pair concerned, and the other pair must come out the same as in a run without links. The
 * single pair and split modes refuse the whole run.
 */
#include "platform/quotedname.h"
#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An output that is already one of the run's pictures, under another name
// (a hard link, or a symbolic link to it), is refused, and both files keep
// their content.
class OutputIsInputTest : public BatchFolderTest {
protected:
  // The seed shifts the two upper color bytes, so the four eyes differ and a mixed-up input would
  // show. With x up to 6, y up to 4 and seeds up to 4, the largest values are 184, 164 and 140, so
  // no byte carries into the next.
  TgaFixture Eye(int seed) const {
    TgaFixture eye;
    eye.width = 7;
    eye.height = 5;
    eye.color = [seed](int x, int y) {
      return static_cast<std::uint32_t>((x * 30 + seed) << 16 |
                                        (y * 40 + seed) << 8 | ((x ^ y) * 20));
    };
    return eye;
  }
  void WritePairs(const std::string &in) {
    Write(in + "/a_L.tga", Eye(1));
    Write(in + "/a_R.tga", Eye(2));
    Write(in + "/b_L.tga", Eye(3));
    Write(in + "/b_R.tga", Eye(4));
  }
  // `to` is the existing file and `from` the new name. A symbolic link stores `to` as given, so a
  // relative path would be resolved from the link's own folder.
  static void Link(bool symbolic, const std::string &to,
                   const std::string &from) {
    if (symbolic)
      fs::create_symlink(to, from);
    else
      fs::create_hard_link(to, from);
  }
};

TEST_F(OutputIsInputTest, FolderRefusesAnOutputThatIsAnyPairsInput) {
  WritePairs("in");
  // What each pair makes when nothing is linked.
  ASSERT_EQ(Batch({"--dir", Path("in"), Path("clean")}).status, 0);
  const std::string cleanA = ReadBytes(Path("clean/a_3D.tga"));
  const std::string cleanB = ReadBytes(Path("clean/b_3D.tga"));

  // The first three cases link an output to an input of the other pair, whether that pair comes
  // earlier or later by name; the last links it to an input of its own pair.
  const struct {
    const char *linked;
    const char *to;
    bool symbolic;
    // The pair that is still made, and its output.
    const char *made;
    const std::string &clean;
  } cases[] = {
      {"a_3D.tga", "b_L.tga", false, "b_3D.tga", cleanB},
      {"a_3D.tga", "b_R.tga", true, "b_3D.tga", cleanB},
      {"b_3D.tga", "a_L.tga", false, "a_3D.tga", cleanA},
      {"a_3D.tga", "a_R.tga", false, "b_3D.tga", cleanB},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.linked) + (c.symbolic ? " -> " : " = ") + c.to);
    // The link and the other pair's output remain from the round before, and creating a link fails
    // where the name already exists.
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    const std::string input = Path(std::string("in/") + c.to);
    const std::string output = Path(std::string("out/") + c.linked);
    const std::string before = ReadBytes(input);
    Link(c.symbolic, input, output);

    const BatchRun run = Batch({"--dir", Path("in"), Path("out")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "1 made, 1 failed"));
    EXPECT_TRUE(Has(run.err, QuotedName(output) + ": is the same file as " +
                                 QuotedName(input) +
                                 ", a picture this run reads"));
    EXPECT_TRUE(ReadBytes(input) == before) << "the input was overwritten";
    // Equal bytes alone would not prove a refusal: a save that renames a new file over the output
    // leaves the input intact but separates the two names.
    EXPECT_TRUE(fs::equivalent(input, output)) << "the link was parted";
    EXPECT_TRUE(ReadBytes(Path(std::string("out/") + c.made)) == c.clean);
  }
}

// Two outputs that are one file would each overwrite the other's anaglyph.
TEST_F(OutputIsInputTest, FolderRefusesOutputsThatAreOneFile) {
  WritePairs("in");
  fs::create_directory(Path("out"));
  WriteBytes(Path("out/a_3D.tga"), "an earlier picture");
  fs::create_hard_link(Path("out/a_3D.tga"), Path("out/b_3D.tga"));

  const BatchRun run = Batch({"--dir", Path("in"), Path("out")});
  EXPECT_EQ(run.status, 1);
  // Neither output may win: whichever pair was saved second would replace the first one's result,
  // so both are refused.
  EXPECT_TRUE(Has(run.err, "0 made, 2 failed"));
  EXPECT_TRUE(Has(run.err, QuotedName(Path("out/a_3D.tga")) +
                               ": is the same file as " +
                               QuotedName(Path("out/b_3D.tga")) +
                               ", which this run also makes"));
  // One read is enough for both names, as the next check shows they are still one file.
  EXPECT_EQ(ReadBytes(Path("out/a_3D.tga")), "an earlier picture");
  EXPECT_TRUE(fs::equivalent(Path("out/a_3D.tga"), Path("out/b_3D.tga")));
}

// The single pair and --split already refuse an output that is one of their
// own inputs, through a link too.
TEST_F(OutputIsInputTest, PairAndSplitRefuseAnOutputThatIsTheirInput) {
  const std::string left = Write("l.tga", Eye(1));
  const std::string right = Write("r.tga", Eye(2));
  const std::string before = ReadBytes(left);
  fs::create_hard_link(left, Path("hard.tga"));
  fs::create_symlink(right, Path("soft.tga"));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{left, right, Path("hard.tga")}, "OUT is the same file as LEFT"},
      {{left, right, Path("soft.tga")}, "OUT is the same file as RIGHT"},
      {{"--split", left, right, Path("hard.tga"), Path("o.tga")},
       "OUT is the same file as LEFT"},
      {{"--split", left, right, Path("o.tga"), Path("soft.tga")},
       "OUT is the same file as RIGHT"},
  };
  for (const auto &c : cases) {
    // The last two arguments tell the cases apart: RIGHT and OUT for a single pair, both outputs
    // for a split.
    SCOPED_TRACE(c.args[c.args.size() - 2] + " " + c.args.back());
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, 8);
    EXPECT_TRUE(Has(run.err, c.message));
    EXPECT_TRUE(ReadBytes(left) == before);
    // In the split cases this is the output that is not linked. Its absence shows that both
    // outputs are checked before either is written, even when the refused one comes second.
    EXPECT_FALSE(fs::exists(Path("o.tga")));
  }
}

} // namespace
