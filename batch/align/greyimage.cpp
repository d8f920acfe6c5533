#include "batch/align/greyimage.h"

#include "batch/align/bandworkers.h"

#include <algorithm>
#include <cstdint>

namespace {

// Rec. 601 luma weights in 8-bit fixed point (0.299, 0.587, 0.114).
constexpr std::uint32_t kRedWeight = 77;
constexpr std::uint32_t kGreenWeight = 150;
constexpr std::uint32_t kBlueWeight = 29;

} // namespace

GreyImage::GreyImage(int width, int height)
    : width(width), height(height),
      pixels(static_cast<std::size_t>(width) * height) {}

GreyImage GreyImage::Downscaled(const EyeRows &eye, int factor, int threads) {
  GreyImage grey(eye.Width() / factor, eye.Height() / factor);
  // A channel's sum over a block is at most factor^2 x 255: 32 bits hold it
  // for blocks of up to 4096 x 4096, the weighted sum is taken in 64.
  const float toLevel =
      static_cast<float>(1.0 / (256.0 * static_cast<double>(factor) * factor));
  RunInBands(grey.height, threads, 8, [&](int begin, int end) {
    std::vector<std::uint8_t> scratch(3 *
                                      static_cast<std::size_t>(eye.Width()));
    std::vector<std::uint32_t> sums(3 * static_cast<std::size_t>(grey.width));
    for (int y = begin; y < end; ++y) {
      std::fill(sums.begin(), sums.end(), 0);
      for (int dy = 0; dy < factor; ++dy) {
        const std::uint8_t *in = eye.Row(y * factor + dy, scratch.data());
        std::uint32_t *sum = sums.data();
        for (int x = 0; x < grey.width; ++x, sum += 3) {
          std::uint32_t blue = 0;
          std::uint32_t green = 0;
          std::uint32_t red = 0;
          for (int dx = 0; dx < factor; ++dx, in += 3) {
            blue += in[0];
            green += in[1];
            red += in[2];
          }
          sum[0] += blue;
          sum[1] += green;
          sum[2] += red;
        }
      }
      float *out = grey.Row(y);
      const std::uint32_t *sum = sums.data();
      for (int x = 0; x < grey.width; ++x, sum += 3)
        out[x] = static_cast<float>(std::uint64_t{kBlueWeight} * sum[0] +
                                    std::uint64_t{kGreenWeight} * sum[1] +
                                    std::uint64_t{kRedWeight} * sum[2]) *
                 toLevel;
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
