#include "batch/align/greyimage.h"

#include "batch/align/bandworkers.h"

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

GreyImage GreyImage::Downscaled(const PictureView &picture, int factor,
                                int threads) {
  GreyImage grey(picture.width / factor, picture.height / factor);
  // Each weighted sum is at most factor^2 x 256 x 255: 64 bits hold it for
  // any picture.
  const float toLevel =
      static_cast<float>(1.0 / (256.0 * static_cast<double>(factor) * factor));
  RunInBands(grey.height, threads, 8, [&](int begin, int end) {
    std::vector<std::uint64_t> sums(grey.width);
    for (int y = begin; y < end; ++y) {
      std::fill(sums.begin(), sums.end(), 0);
      for (int dy = 0; dy < factor; ++dy) {
        const std::uint8_t *in = picture.Row(y * factor + dy);
        for (int x = 0; x < grey.width; ++x) {
          std::uint64_t sum = 0;
          for (int dx = 0; dx < factor; ++dx, in += picture.bytesPerPixel)
            sum +=
                kBlueWeight * in[0] + kGreenWeight * in[1] + kRedWeight * in[2];
          sums[x] += sum;
        }
      }
      float *out = grey.Row(y);
      for (int x = 0; x < grey.width; ++x)
        out[x] = static_cast<float>(sums[x]) * toLevel;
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
