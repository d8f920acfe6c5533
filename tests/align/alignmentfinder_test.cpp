#include "batch/align/alignmentfinder.h"

#include "batch/align/autoalignment.h"
#include "tests/align/alignmenterror.h"
#include "tests/align/aloepair.h"
#include "tests/align/stereoeye.h"
#include "tests/align/surfacepattern.h"
#include "tests/support/procstatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// The accuracy the alignment promises.
constexpr double kCornerLimit = 0.5;
constexpr double kRotationLimit = 0.05;
constexpr double kScaleLimit = 0.0005;

// The surfaces of these scenes.
int Surface(int x, int y, std::uint32_t seed) {
  return SurfaceLevel(x, y, seed, 1000, 5000);
}

// A scene of 800 x 600 in two depths: a background at a disparity of 12 px
// and a box of 170 x 130 at 60 px, far smaller than a coarse level's tile, and
// in the background's top 40 % a pattern that repeats every 9 px either way,
// closer than the two depths are apart. The left eye sees it all 3 px lower
// than the right one.
constexpr int kBackground = 12;
constexpr int kNear = 60;
constexpr int kLower = 3;

bool InBox(int x, int y) { return x >= 320 && x < 490 && y >= 270 && y < 400; }

int Background(int x, int y) {
  if (y < 240)
    return static_cast<int>(128 +
                            70 * std::sin(2 * std::numbers::pi * x / 9) *
                                std::sin(2 * std::numbers::pi * y / 9) +
                            (PatternHash(x, y, 3) & 15));
  return Surface(x, y, 11);
}

// The right eye sees the box at its place, the left one sees each depth
// shifted to the right by its disparity, and so the box hides other parts of
// the background from each.
std::pair<StereoEye, StereoEye> TwoDepthScene() {
  StereoEye left = BlankEye(800, 600);
  StereoEye right = BlankEye(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      PaintLevel(right, x, y,
                 InBox(x, y) ? Surface(x - 320, y - 270, 7) : Background(x, y));
      const int sy = y - kLower;
      PaintLevel(left, x, y,
                 InBox(x - kNear, sy) ? Surface(x - kNear - 320, sy - 270, 7)
                                      : Background(x - kBackground, sy));
    }
  return {left, right};
}

// An eye whose rows are copied into the scratch room of whoever reads them.
class ReadRows : public EyeRows {
public:
  explicit ReadRows(const StereoEye &eye) : eye(eye) {}
  int Width() const override { return eye.width; }
  int Height() const override { return eye.height; }
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override {
    std::copy_n(eye.At(0, y), 3 * std::size_t(eye.width), scratch);
    return scratch;
  }

private:
  const StereoEye &eye;
};

TEST(AlignmentFinderTest, UndoesKnownWarpsOfRealPairs) {
  struct Case {
    const char *pair;
    KnownWarp warp;
  };
  const Case cases[] = {
      {"shared", {2, 1.02, -20}},
      {"shared", {-1.3, 0.985, 7.3}},
      {"samples", {0.6, 1.007, 13.5}},
      {"samples", {-2, 0.98, -17}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.pair << ": " << c.warp.degrees << " deg, " << c.warp.scale
                 << ", " << c.warp.down << " px down");
    const auto &[left, right] = AloePair(c.pair);
    ASSERT_GT(left.width, 0) << "cannot read the " << c.pair << " pair";
    const PairAlignment unwarped =
        FindAlignment(StereoEyeRows(left), StereoEyeRows(right));
    const StereoEye warped =
        WarpedEye(left, c.warp.degrees, c.warp.scale, c.warp.down);
    const PairAlignment found =
        FindAlignment(StereoEyeRows(warped), StereoEyeRows(right));
    ASSERT_TRUE(found.found) << AlignmentFailureText(found.failure);
    const AlignmentError error =
        ErrorOf(found, c.warp, left.width, left.height);
    EXPECT_LT(error.cornerPixels, kCornerLimit);
    EXPECT_LE(error.rotationDegrees, kRotationLimit);
    EXPECT_LE(error.scale, kScaleLimit);
    // The nearest part of the scene stays where it was.
    EXPECT_NEAR(found.horizontalShift, unwarped.horizontalShift, 2);
    EXPECT_GT(found.matchesUsed, found.matchesTried / 2);
  }
}

TEST(AlignmentFinderTest, WholePixelShiftIsAppliedWithoutResampling) {
  const auto &[left, right] = AloePair("samples");
  ASSERT_GT(left.width, 0);
  const StereoEye lower = WarpedEye(left, 0, 1, 6);
  const PairAlignment found =
      FindAlignment(StereoEyeRows(lower), StereoEyeRows(right));
  ASSERT_TRUE(found.found);
  EXPECT_NEAR(found.verticalOffset, -6, 0.1);
  const AppliedAlignment applied = ApplyAlignment(
      found, AutoAlignMode::kFull, {}, 0, 0, left.width, left.height);
  EXPECT_FALSE(applied.warpLeft);
  EXPECT_EQ(applied.dy, -6);
  EXPECT_EQ(applied.dx, found.horizontalShift);
}

TEST(AlignmentFinderTest, RepeatedTextureAndTwoDepths) {
  const auto [left, right] = TwoDepthScene();
  const PairAlignment found =
      FindAlignment(StereoEyeRows(left), StereoEyeRows(right));
  ASSERT_TRUE(found.found) << AlignmentFailureText(found.failure);
  EXPECT_NEAR(found.verticalOffset, -kLower, 0.1);
  EXPECT_NEAR(found.rotationDegrees, 0, 0.02);
  EXPECT_NEAR(found.scale, 1, 0.0002);
  EXPECT_NEAR(found.horizontalShift, -kNear, 1);

  // The same result on one thread, and from eyes whose rows are read into
  // the reader's own room, as a TGA file's are.
  AlignmentRequest oneThread;
  oneThread.threads = 1;
  const PairAlignment alone =
      FindAlignment(StereoEyeRows(left), StereoEyeRows(right), oneThread);
  EXPECT_EQ(alone.verticalOffset, found.verticalOffset);
  EXPECT_EQ(alone.horizontalShift, found.horizontalShift);
  const PairAlignment read = FindAlignment(ReadRows(left), ReadRows(right));
  EXPECT_EQ(read.verticalOffset, found.verticalOffset);
  EXPECT_EQ(read.rotationDegrees, found.rotationDegrees);
  EXPECT_EQ(read.horizontalShift, found.horizontalShift);
}

TEST(AlignmentFinderTest, PairsItCannotAlign) {
  const auto grey = [](int width, int height) {
    StereoEye eye = BlankEye(width, height);
    eye.bgr.assign(eye.bgr.size(), 128);
    return eye;
  };
  const auto noise = [](int width, int height, std::uint32_t seed) {
    StereoEye eye = BlankEye(width, height);
    for (std::size_t i = 0; i < eye.bgr.size(); ++i)
      eye.bgr[i] = static_cast<std::uint8_t>(
          PatternHash(static_cast<std::uint32_t>(i), 0, seed) & 255);
    return eye;
  };
  const StereoEye textured = TwoDepthScene().second;
  struct Case {
    const char *name;
    StereoEye left, right;
    AlignmentFailure failure;
  };
  const Case cases[] = {
      {"flat", grey(800, 600), grey(800, 600), AlignmentFailure::kFlat},
      {"one eye flat", textured, grey(800, 600), AlignmentFailure::kFlat},
      {"unrelated noise", noise(800, 600, 1), noise(800, 600, 2),
       AlignmentFailure::kTooFewMatches},
      {"too small", noise(200, 127, 1), noise(200, 127, 1),
       AlignmentFailure::kTooSmall},
      {"sizes differ", textured, grey(800, 601),
       AlignmentFailure::kSizesDiffer},
  };
  for (const Case &c : cases) {
    const PairAlignment found =
        FindAlignment(StereoEyeRows(c.left), StereoEyeRows(c.right));
    EXPECT_FALSE(found.found) << c.name;
    EXPECT_EQ(found.failure, c.failure) << c.name;
  }
}

// The address sanitizer reserves more address space than such a limit
// allows; gcc and clang say they use it in different ways.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALIGN_TESTS_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ALIGN_TESTS_ADDRESS_SANITIZER
#endif
#if !defined(ALIGN_TESTS_ADDRESS_SANITIZER)
// In a child process whose address space is what it uses now and `spare`
// bytes more: the finder's result, or -1 when the child did not end
// normally.
int FailureUnderLimit(const StereoEye &left, const StereoEye &right,
                      long long spare, bool soak) {
  const pid_t child = fork();
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = ProcStatusBytes("VmSize") + spare;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(100);
    // What the heap still has free from earlier tests is taken up, so that
    // every large block needs new address space.
    for (std::size_t size = 1 << 20; soak && size >= 4096; size /= 2) {
      void *volatile taken = nullptr;
      do
        taken = std::malloc(size);
      while (taken);
    }
    const PairAlignment found =
        FindAlignment(StereoEyeRows(left), StereoEyeRows(right));
    _exit(static_cast<int>(found.failure));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

TEST(AlignmentFinderTest, TooLittleMemoryIsSaidNotCrashedOn) {
  const auto [left, right] = TwoDepthScene();
  EXPECT_EQ(FailureUnderLimit(left, right, 1 << 20, true),
            static_cast<int>(AlignmentFailure::kNoMemory));
  // With room for its copies but for few threads' stacks, the calling
  // thread does the work the system gives no thread for.
  EXPECT_EQ(FailureUnderLimit(left, right, 64 << 20, false),
            static_cast<int>(AlignmentFailure::kNone));
}
#endif

} // namespace
