// tandem-batch on camera files the decoders must judge rightly: damaged ones
// with status 12, a picture and its thumbnail with status 13, turned stereo
// files, and chunks that inflate far, within every memory limit.

#include "batch/formats/picturereader.h"
#include "tests/formats/formatfixtures.h"
#include "tests/formats/pngchunks.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/controlgroup.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>

namespace {

// How a run of tandem-batch ended; in a memory group, the most memory the
// group held.
struct Ended {
  bool exited = false;
  int status = -1;
  int signal = 0;
  unsigned long long peakBytes = 0;
  std::string err;
};

class BatchDecodersTest : public BatchFolderTest {
protected:
  // tandem-batch with `args`, inside `group` when one is given.
  Ended Run(const std::vector<std::string> &args,
            const ControlGroup *group = nullptr) const {
    std::vector<std::string> store{TANDEM_BATCH};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &arg : store)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string errPath = Path("batch.err");
    Ended ended;
    const pid_t child = fork();
    if (child < 0)
      return ended;
    if (child == 0) {
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_RDWR);
      if ((group && !group->Enter()) || err < 0 || null < 0 ||
          dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0)
        _exit(120);
      execv(argv[0], argv.data());
      _exit(121);
    }
    int wstatus = 0;
    if (waitpid(child, &wstatus, 0) != child)
      return ended;
    ended.exited = WIFEXITED(wstatus);
    ended.status = ended.exited ? WEXITSTATUS(wstatus) : -1;
    ended.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    ended.peakBytes = group ? group->PeakBytes() : 0;
    ended.err = ReadBytes(errPath);
    return ended;
  }

  // Where entry `index` of the MP index lies in an MPO file Pillow wrote:
  // the IFD at 8 of the MP header, its three tags, then the entries.
  static std::size_t MpEntry(const std::string &mpo, int index) {
    const std::size_t mpf = mpo.find(std::string("MPF\0II*\0", 8));
    EXPECT_NE(mpf, std::string::npos);
    return mpf + 4 + 8 + 2 + 3 * 12 + 4 + 16 * index;
  }
  static void PutLittleEndian(std::string &bytes, std::size_t at,
                              std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>(value >> 8 * i);
  }

  // The fixture NAME copied into the folder as COPY.
  std::string Copy(const std::string &name, const std::string &copy) const {
    WriteBytes(Path(copy), ReadBytes(Fixture(name)));
    return Path(copy);
  }
};

// Cut before its frame header, a JPEG file, or the first picture of an MPO
// file whose index gives it 100 bytes, is damaged, not of a size the tool
// does not take.
TEST_F(BatchDecodersTest, FilesCutBeforeTheFrameAreDamaged) {
  const std::string jpeg = ReadBytes(Fixture("baseline420.jpg"));
  WriteBytes(Path("cut.jpg"), jpeg.substr(0, 100));
  std::string mpo = ReadBytes(Fixture("pair.mpo"));
  PutLittleEndian(mpo, MpEntry(mpo, 0) + 4, 100); // the first one's size
  WriteBytes(Path("cut.mpo"), mpo);
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{Path("cut.jpg"), Fixture("baseline420.jpg"), Path("o.tga")},
       Path("cut.jpg")},
      {{Path("cut.mpo"), Path("o.tga")}, Path("cut.mpo")},
  };
  for (const auto &c : cases) {
    const Ended run = Run(c.args);
    EXPECT_EQ(run.status, 12) << run.err;
    EXPECT_TRUE(Has(run.err, c.file + ": cannot be decoded: JPEG data ends "
                                      "before its frame header"));
    EXPECT_FALSE(std::filesystem::exists(Path("o.tga")));
  }
}

// The second picture marked as a large thumbnail of the first: one picture,
// unless a picture after it is the other eye.
TEST_F(BatchDecodersTest, ThumbnailIsNotTheOtherEye) {
  std::string mpo = ReadBytes(Fixture("pair.mpo"));
  PutLittleEndian(mpo, MpEntry(mpo, 1), 0x010002); // its attribute
  WriteBytes(Path("thumbnail.mpo"), mpo);
  const Ended one = Run({Path("thumbnail.mpo"), Path("o.tga")});
  EXPECT_EQ(one.status, 13) << one.err;
  EXPECT_TRUE(Has(one.err, Path("thumbnail.mpo") +
                               ": holds one picture, not a stereo pair"));

  const Ended split = Run({"--split", Copy("thumbnailed.mpo", "t.mpo"),
                           Path("l.tga"), Path("r.tga")});
  ASSERT_EQ(split.status, 0) << split.err;
  DecodedPicture left;
  DecodedPicture right;
  ASSERT_TRUE(ReadPictureFile(Path("l.tga"), left).Ok());
  ASSERT_TRUE(ReadPictureFile(Path("r.tga"), right).Ok());
  EXPECT_TRUE(SamePicture(left, Expected("thumbnailed.left")));
  EXPECT_TRUE(SamePicture(right, Expected("thumbnailed.right")));
}

// A JPS file turned a quarter: each eye is its own stored half, turned.
TEST_F(BatchDecodersTest, TurnedJpsSplitsIntoTurnedEyes) {
  const Ended split = Run({"--split", Copy("oriented6.jps", "turned.jps"),
                           Path("l.tga"), Path("r.tga")});
  ASSERT_EQ(split.status, 0) << split.err;
  DecodedPicture left;
  DecodedPicture right;
  ASSERT_TRUE(ReadPictureFile(Path("l.tga"), left).Ok());
  ASSERT_TRUE(ReadPictureFile(Path("r.tga"), right).Ok());
  EXPECT_TRUE(SamePicture(left, Expected("oriented6.jps-righthalf")));
  EXPECT_TRUE(SamePicture(right, Expected("oriented6.jps-lefthalf")));
}

// 2 x 2 pictures with a chunk of text or a colour profile that inflates to
// 100 MiB or 1 GiB, inside memory groups of 32 MiB to 1 GiB: each run makes
// its anaglyph, or refuses with the memory message; none is killed. Without
// a limit, the 1 GiB ones take little more memory than a plain picture.
TEST_F(BatchDecodersTest, ChunksThatInflateFarNeverGetTheToolKilled) {
  const std::string plain = Path("plain.png");
  WriteBytes(plain, TwoByTwoPng({}));
  struct Bomb {
    std::string name;
    std::uint32_t mebibytes;
  };
  std::vector<Bomb> bombs;
  for (const std::uint32_t mebibytes : {100u, 1024u}) {
    const std::string stream = ZerosStream(mebibytes);
    for (const auto &[kind, name] :
         {std::pair{Inflating::kText, "ztxt"},
          std::pair{Inflating::kInternationalText, "itxt"},
          std::pair{Inflating::kProfile, "iccp"}}) {
      const std::string file =
          Path(std::string(name) + std::to_string(mebibytes) + ".png");
      WriteBytes(file, TwoByTwoPng(InflatingChunk(kind, stream)));
      bombs.push_back({file, mebibytes});
    }
  }

  // A group whose limit no run comes near stands for none: it only tells
  // how much the run took.
  constexpr unsigned long long kNoLimit = 1ull << 40;
  const auto inGroup = [&](unsigned long long limit, const std::string &file) {
    ControlGroup group(ControlGroup::kMemory, limit);
    if (!group.Problem().empty())
      return std::pair{Ended(), group.Problem()};
    return std::pair{Run({file, plain, Path("o.tga")}, &group), std::string()};
  };
  const auto [base, problem] = inGroup(kNoLimit, plain);
  if (!problem.empty())
    GTEST_SKIP() << problem;
  ASSERT_EQ(base.status, 0) << base.err;
  std::printf("no limit, plain.png: status 0, peak %llu KiB\n",
              base.peakBytes >> 10);
  for (const Bomb &bomb : bombs) {
    if (bomb.mebibytes < 1024)
      continue;
    const Ended run = inGroup(kNoLimit, bomb.name).first;
    EXPECT_EQ(run.status, 0) << bomb.name << ": " << run.err;
    EXPECT_GT(run.peakBytes, 0u);
    EXPECT_LT(run.peakBytes, base.peakBytes + (24ull << 20)) << bomb.name;
    std::printf("no limit, %s: status %d, peak %llu KiB\n",
                bomb.name.substr(folder.size() + 1).c_str(), run.status,
                run.peakBytes >> 10);
  }

#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer's own memory, which the tool cannot count.
  constexpr unsigned long long kSanitizerSpare = 8ull << 20;
#else
  constexpr unsigned long long kSanitizerSpare = 0;
#endif
  for (const unsigned long long tier :
       {32ull << 20, 64ull << 20, 128ull << 20, 256ull << 20, 1ull << 30}) {
    const unsigned long long limit = tier + kSanitizerSpare;
    for (const Bomb &bomb : bombs) {
      SCOPED_TRACE(bomb.name + " in " + std::to_string(limit >> 20) + " MiB");
      std::filesystem::remove(Path("o.tga"));
      const Ended run = inGroup(limit, bomb.name).first;
      EXPECT_EQ(run.signal, 0);
      EXPECT_TRUE(run.exited);
      if (run.status == 6) {
        EXPECT_TRUE(Has(run.err, "not enough memory"));
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
      }
      EXPECT_EQ(std::filesystem::exists(Path("o.tga")), run.status == 0);
      std::printf("%llu MiB, %s: status %d, signal %d, peak %llu KiB\n",
                  limit >> 20, bomb.name.substr(folder.size() + 1).c_str(),
                  run.status, run.signal, run.peakBytes >> 10);
    }
  }
}

} // namespace
