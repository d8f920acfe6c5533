// tandem-batch's JPEG output keeps the anaglyph's colour at the resolution
// --subsampling asks for, in full by default, as Pillow reads the file.

#include "tests/support/batchfoldertest.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives tandem-batch with small TGA pairs and checks the JPEG files it writes from outside,
// through a separate python3 process that prints each component's factors to a text file. The
// first test sends every set of options through three routes, a named file, standard output and a
// folder, and compares the printed factors with the expected ones. The second checks that bad
// values end the run before an output file appears.
class BatchJpegTest : public BatchFolderTest {
protected:
  // Each component's horizontal and vertical sampling factors, as Pillow
  // gives them: "1x1 1x1 1x1" for full colour.
  std::string Sampling(const std::string &jpeg) const {
    // The path stands between single quotes in a shell command, so it must hold no such quote
    // itself.
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "print(' '.join('%dx%d' % (h, v) for _, h, v, _ in "
        "Image.open(sys.argv[1]).layer))\" '" +
        jpeg + "' > '" + Path("sampling.txt") + "'";
    // This word equals none of the expected strings, so a failing Python run fails the comparison.
    if (std::system(command.c_str()) != 0)
      return "unreadable";
    std::string text = ReadBytes(Path("sampling.txt"));
    // print ends its line with a newline, which the expected strings lack.
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  }
};

// A named file, the standard output and the files --dir makes alike.
TEST_F(BatchJpegTest, ColourIsKeptAtTheResolutionAsked) {
  // Neither side is a multiple of 8, and the odd height does not halve evenly. The _L and _R names
  // let --dir pair the two files as "pair".
  TgaFixture eye;
  eye.width = 34;
  eye.height = 21;
  const std::string left = Write("in/pair_L.tga", eye);
  const std::string right = Write("in/pair_R.tga", eye);
  // Under 420 the first component has twice the samples of the others both ways, under 422 only
  // across. In the last case the option is given twice and the later value holds.
  const struct {
    std::vector<std::string> options;
    const char *sampling;
  } cases[] = {
      {{}, "1x1 1x1 1x1"},
      {{"--subsampling", "444"}, "1x1 1x1 1x1"},
      {{"--subsampling=422"}, "2x1 1x1 1x1"},
      {{"--subsampling", "420"}, "2x2 1x1 1x1"},
      {{"--subsampling", "420", "--subsampling", "444"}, "1x1 1x1 1x1"},
  };
  for (const auto &c : cases) {
    std::string shown = "default";
    for (const std::string &option : c.options)
      shown += " " + option;
    SCOPED_TRACE(shown);
    const auto run = [&](std::vector<std::string> args) {
      // Both inserts go to the front, so --colored ends up first, then the case's options, then
      // the files.
      args.insert(args.begin(), c.options.begin(), c.options.end());
      args.insert(args.begin(), "--colored");
      return Batch(args);
    };
    BatchRun made = run({left, right, Path("out.jpg")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(Sampling(Path("out.jpg")), c.sampling);

    // The name "-" has no extension to tell the format by, so --format gives it.
    made = run({"--format", "jpeg", left, right, "-"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(WriteBytes(Path("stdout.jpg"), made.out));
    EXPECT_EQ(Sampling(Path("stdout.jpg")), c.sampling);

    // The folder out stays from one case to the next, so pair_3D.jpg must be replaced for the next
    // factors to match.
    made = run({"--format", "jpeg", "--dir", Path("in"), Path("out")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(Sampling(Path("out/pair_3D.jpg")), c.sampling);
  }
}

TEST_F(BatchJpegTest, UnknownSubsamplingIsAUsageError) {
  const std::string left = Write("l.tga", TgaFixture{});
  const std::string right = Write("r.tga", TgaFixture{});
  for (const std::vector<std::string> &bad :
       {std::vector<std::string>{"--subsampling", "411"},
        {"--subsampling", "4:4:4"},
        {"--subsampling"}}) {
    std::vector<std::string> args = bad;
    // Without a value the option stands last and alone: a file name after it would be taken as its
    // value.
    if (bad.size() == 2)
      args.insert(args.end(), {left, right, Path("out.jpg")});
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 2) << bad.back();
    EXPECT_TRUE(Has(run.err, "--subsampling")) << bad.back();
    EXPECT_FALSE(std::filesystem::exists(Path("out.jpg")));
  }
}

} // namespace
