#include "tests/gui/windowfixture.h"
#include "tests/support/tgafile.h"
#include "tests/support/tgafixture.h"

#include <fstream>
#include <unistd.h>

namespace {

// The address sanitizer holds freed memory back on purpose; there the leak
// checker at exit is what counts.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryReturns = false;
#else
constexpr bool kFreedMemoryReturns = true;
#endif

// The full length only where the memory is compared; elsewhere enough rounds
// for every small size and setting, with large ones between them.
constexpr int kRounds = kFreedMemoryReturns ? 1000 : 120;
constexpr int kLargeEvery = kRounds / 4;

// The resident size of the process, in bytes.
long ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// One window loads a pair, composes and saves it round after round, with
// sizes and settings changing each time: small pictures of many sizes and,
// now and then, a large one. The first round is a large one, so that what a
// large picture first makes Qt set up is there before memory is measured; the
// last round repeats it, so that the memory then in use can be compared.
class EnduranceTest : public WindowTest {
protected:
  struct Round {
    int width, height;
  };
  static Round RoundSize(int round) {
    if (round % kLargeEvery == 0)
      return {1600, 1200};
    return {8 + round * 37 % 97, 6 + round * 53 % 71};
  }
  // Each pair of a new size is written once; no large file is drawn between
  // the two measurements, so that only the program's own memory is compared.
  std::string PairFile(const char *side, int round) {
    const Round size = RoundSize(round);
    const std::string path = FolderPath() + "/" + side +
                             std::to_string(size.width) + "x" +
                             std::to_string(size.height) + ".tga";
    if (QFile::exists(QString::fromStdString(path)))
      return path;
    TgaFixture picture;
    picture.width = size.width;
    picture.height = size.height;
    picture.descriptor = static_cast<std::uint8_t>(*side == 'l' ? 0x20 : 0);
    if (*side == 'r')
      picture.color = [](int x, int y) {
        return static_cast<std::uint32_t>((x * 11) << 16 | y * 7 << 8 |
                                          (x ^ y));
      };
    picture.Write(path);
    return path;
  }
  void RunRound(int round) {
    if (round == kRounds - 1)
      round = 0;
    alignSettings.dx = round % 7 - 3;
    alignSettings.dy = round % 5 - 2;
    alignSettings.brightness = round * 13 % 101 - 50;
    alignSettings.colored = round % 2;

    vModalAnswers::Reset();
    Answer(PairFile("l", round));
    Press(idLoadLeft);
    Answer(PairFile("r", round));
    Press(idLoadRight);
    Press(idMake3D);
    Answer(FolderPath() + "/out.tga");
    window->WindowCommand(idSave3D, 0, C_Menu);
  }
};

TEST_F(EnduranceTest, ManyRoundsEndInTheMemoryOfTheFirst) {
  for (int round = 0; round < kRounds; ++round) {
    PairFile("l", round);
    PairFile("r", round);
  }
  RunRound(0);
  const long afterFirst = ResidentBytes();
  for (int round = 1; round < kRounds; ++round) {
    RunRound(round);
    ASSERT_TRUE(NoticeTexts().empty())
        << "round " << round << ": " << NoticeTexts().front();
  }
  const long atEnd = ResidentBytes();
  const std::string out = ReadBytes(FolderPath() + "/out.tga");
  EXPECT_EQ(Word(out, 12), RoundSize(0).width - 3);
  EXPECT_EQ(Word(out, 14), RoundSize(0).height - 2);
  if (kFreedMemoryReturns) {
    EXPECT_LT(atEnd, afterFirst * 105 / 100)
        << "after the first round: " << afterFirst;
  }
}

} // namespace
