// What tandem-batch says of each pair: --auto-only's result on the standard
// output for a script to take, the report's lines on standard error with the
// tool's name, and --report json, read back by Python's json module.

#include "tests/support/batchfoldertest.h"
#include "tests/support/pythonjson.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using BatchReportTest = BatchFolderTest;

// Nothing to match: --auto makes it with the shift given and says why.
TgaFixture Flat(int width = 300, int height = 200) {
  TgaFixture flat;
  flat.width = width;
  flat.height = height;
  flat.color = [](int, int) { return 0x808080u; };
  return flat;
}

TEST_F(BatchReportTest, AutoOnlyPrintsItsResultOnTheStandardOutput) {
  const std::string l = Write("l.tga", Flat());
  const std::string r = Write("r.tga", Flat());
  const BatchRun run = Batch({"--auto-only", l, r});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("auto: warning: cannot align the pictures (the "
                          "pictures are too flat)",
                          0),
            0u)
      << run.out;
  EXPECT_EQ(run.err, "");
}

// Every line on standard error starts with the tool's name, the
// alignment's report among them.
TEST_F(BatchReportTest, ReportLinesOfOnePairCarryTheToolsName) {
  const std::string l = Write("l.tga", Flat());
  const std::string r = Write("r.tga", Flat());
  for (const char *action : {"make", "split"}) {
    SCOPED_TRACE(action);
    const BatchRun run =
        action == std::string("make")
            ? Batch({"--auto", l, r, Path("o.tga")})
            : Batch({"--split", "--auto", l, r, Path("a.tga"), Path("b.tga")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("tandem-batch: auto: warning: cannot align", 0), 0u)
        << run.err;
    for (std::size_t at = 0; at < run.err.size();
         at = run.err.find('\n', at) + 1)
      EXPECT_EQ(run.err.compare(at, 14, "tandem-batch: "), 0) << run.err;
  }
}

// One object a pair, on one line; a folder's in the order of the names, its
// lone pictures among them. Names that hold control characters or bytes
// that are not UTF-8 still give JSON.
TEST_F(BatchReportTest, JsonGivesOneObjectAPairThatPythonReads) {
  const std::string l = Write("l.tga", Flat());
  const std::string r = Write("r.tga", Flat());
  const struct {
    std::vector<std::string> args;
    std::string read;
  } single[] = {
      {{"--report", "json", "--dx", "3", "--dy", "-2", l, r, Path("o.png")},
       "alignment dx dy error left ok outputs report right seconds status "
       "stereo warnings|3 -2 True 0 None ['" +
           Path("o.png") + "']\n"},
      {{"--report", "json", "--auto-only", l, r},
       "alignment dx dy error left ok outputs report right seconds status "
       "stereo warnings|0 0 True 0 None []\n"
       "aligned confidence crop dialog_dx dialog_dy failure height keystone "
       "mode rig rotation_degrees scale vertical_offset warped width "
       "window_shift|False 'the pictures are too flat' full 300 200\n"},
  };
  for (const auto &c : single) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const BatchRun run = Batch(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    WriteBytes(Path("out.jsonl"), run.out);
    EXPECT_EQ(PythonOnJsonLines(
                  folder, Path("out.jsonl"),
                  "p = lines[0]\n"
                  "print(' '.join(sorted(p)) + '|%d %d %s %d %s %s' % (p['dx'],"
                  " p['dy'], p['ok'], p['status'], p['error'], p['outputs']))\n"
                  "a = p['alignment']\n"
                  "if a: print(' '.join(sorted(a)) + '|%s %r %s %d %d' % "
                  "(a['aligned'], a['failure'], a['mode'], a['width'], "
                  "a['height']))\n"),
              c.read);
  }

  Write("in/a_L.tga", Flat());
  Write("in/a_R.tga", Flat());
  Write("in/t\x01"
        "b_L.tga",
        Flat());
  Write("in/t\x01"
        "b_R.tga",
        Flat());
  Write("in/caf\xE9_L.tga", Flat());
  Write("in/caf\xE9_R.tga", Flat(299, 200));
  Write("in/lone_L.tga", Flat());
  const BatchRun run = Batch(
      {"--report", "json", "--jobs", "2", "--dir", Path("in"), Path("out")});
  EXPECT_EQ(run.status, 1);
  WriteBytes(Path("out.jsonl"), run.out);
  EXPECT_EQ(PythonOnJsonLines(folder, Path("out.jsonl"),
                              "for p in lines:\n"
                              "    print(ascii(p['name']), p['ok'], "
                              "p['status'], p['error'] is None, "
                              "len(p.get('outputs', [])))\n"),
            "'a' True 0 True 1\n"
            "'caf\\ufffd' False 7 False 1\n"
            "'lone' False None False 0\n"
            "'t\\x01b' True 0 True 1\n");
  // The summary stays on standard error, in words.
  EXPECT_TRUE(Has(run.err, "2 made, 2 failed, 0 files skipped"));
}

} // namespace
