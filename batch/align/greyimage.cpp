#include "batch/align/greyimage.h"

#include "batch/align/bandworkers.h"
#include "batch/align/vectorclones.h"

#include <cstdint>

namespace {

// Rec. 601 luma weights in 8-bit fixed point (0.299, 0.587, 0.114).
constexpr std::uint32_t kRedWeight = 77;
constexpr std::uint32_t kGreenWeight = 150;
constexpr std::uint32_t kBlueWeight = 29;

// Adds `count` bytes of a row to their sums down a block, or starts the
// sums with them.
VECTOR_CLONES
void AddRow(const std::uint8_t *row, std::size_t count, bool first,
            std::uint16_t *sums) {
  if (first)
    for (std::size_t i = 0; i < count; ++i)
      sums[i] = row[i];
  else
    for (std::size_t i = 0; i < count; ++i)
      sums[i] = static_cast<std::uint16_t>(sums[i] + row[i]);
}

// The grey levels of a row of blocks from the sums down their rows: the
// weighted sums across each block, scaled by `toLevel`. kFactor is the
// factor when it is one the loop is unrolled for, else 0.
template <int kFactor>
void Across(const std::uint16_t *down, int width, int factor, float toLevel,
            float *out) {
  if (kFactor > 0)
    factor = kFactor;
  for (int x = 0; x < width; ++x) {
    std::uint32_t blue = 0;
    std::uint32_t green = 0;
    std::uint32_t red = 0;
    for (int dx = 0; dx < factor; ++dx, down += 3) {
      blue += down[0];
      green += down[1];
      red += down[2];
    }
    out[x] = static_cast<float>(std::uint64_t{kBlueWeight} * blue +
                                std::uint64_t{kGreenWeight} * green +
                                std::uint64_t{kRedWeight} * red) *
             toLevel;
  }
}

} // namespace

GreyImage::GreyImage(int width, int height)
    : width(width), height(height),
      pixels(static_cast<std::size_t>(width) * height) {}

GreyImage GreyImage::Downscaled(const EyeRows &eye, int factor, int threads) {
  GreyImage grey(eye.Width() / factor, eye.Height() / factor);
  const float toLevel =
      static_cast<float>(1.0 / (256.0 * static_cast<double>(factor) * factor));
  const std::size_t usedBytes = 3 * std::size_t(grey.width) * factor;
  RunInBands(grey.height, threads, 8, [&](int begin, int end) {
    std::vector<std::uint8_t> scratch(3 *
                                      static_cast<std::size_t>(eye.Width()));
    // Each byte's sum down a block's rows, at most 256 x 255.
    std::vector<std::uint16_t> down(usedBytes);
    for (int y = begin; y < end; ++y) {
      for (int dy = 0; dy < factor; ++dy)
        AddRow(eye.Row(y * factor + dy, scratch.data()), usedBytes, dy == 0,
               down.data());
      switch (factor) {
      case 2:
        Across<2>(down.data(), grey.width, 2, toLevel, grey.Row(y));
        break;
      case 4:
        Across<4>(down.data(), grey.width, 4, toLevel, grey.Row(y));
        break;
      case 8:
        Across<8>(down.data(), grey.width, 8, toLevel, grey.Row(y));
        break;
      default:
        Across<0>(down.data(), grey.width, factor, toLevel, grey.Row(y));
      }
    }
  });
  return grey;
}

GreyImage GreyImage::Halved() const {
  GreyImage half(width / 2, height / 2);
  for (int y = 0; y < half.height; ++y) {
    const float *top = Row(2 * y);
    const float *bottom = Row(2 * y + 1);
    float *out = half.Row(y);
    for (int x = 0; x < half.width; ++x)
      out[x] = 0.25f * (top[2 * x] + top[2 * x + 1] + bottom[2 * x] +
                        bottom[2 * x + 1]);
  }
  return half;
}
