#include "anaglyph/anaglyphrow.h"

#include "anaglyph/composesplitrow.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

int Level(unsigned red, unsigned green, unsigned blue) {
  const unsigned luma = (30 * red + 59 * green + 11 * blue) / 100;
  return static_cast<int>((luma + red + green + blue) / 4);
}

int Level(vPixel p) {
  return Level(vPixelRed(p), vPixelGreen(p), vPixelBlue(p));
}

// The byte rows go through the row in blocks that stay in the first-level
// cache; 48 bytes (16 pixels) is the shortest run whose pattern of blue,
// green and red lines up with whole vectors.
constexpr int kBlockPixels = 1024;
constexpr int kPatternBytes = 48;

// kChannel[c][j] is all ones where byte j of a run of pixels is channel c
// (0 blue, 1 green, 2 red).
struct ChannelMasks {
  std::uint8_t mask[3][kPatternBytes] = {};
  constexpr ChannelMasks() {
    for (int j = 0; j < kPatternBytes; ++j)
      mask[j % 3][j] = 0xFF;
  }
};
constexpr ChannelMasks kChannel;

std::uint8_t Raised(int value, int boundedBrightness) {
  return static_cast<std::uint8_t>(
      std::clamp(value + boundedBrightness, 0, 255));
}

// level[i] is the raised grey level of the pixel whose blue is bytes[i],
// for every i, though only those at pixel starts are used: taking the three
// bytes at i, i + 1, i + 2 at every i is what lets it run on whole vectors.
// Every step fits 16 bits, and the brightness is added as a raise and a
// lowering, one of them 0, so that no step needs more: the vectors then hold
// 16 bits a lane. Without brightness those steps are left out. The last two,
// which no pixel starts at, are 0.
template <bool kBrightness>
void GrayLevels(const std::uint8_t *bytes, int count, int boundedBrightness,
                std::uint8_t *level) {
  const auto raise = static_cast<std::int16_t>(std::max(boundedBrightness, 0));
  const auto lower = static_cast<std::int16_t>(std::max(-boundedBrightness, 0));
  for (int i = 0; i + 2 < count; ++i) {
    const std::uint16_t blue = bytes[i];
    const std::uint16_t green = bytes[i + 1];
    const std::uint16_t red = bytes[i + 2];
    const auto weighted =
        static_cast<std::uint16_t>(30 * red + 59 * green + 11 * blue);
    const auto luma = static_cast<std::uint16_t>(weighted / 100);
    const auto gray =
        static_cast<std::int16_t>((luma + red + green + blue) >> 2);
    if constexpr (kBrightness) {
      const auto raised =
          std::min(static_cast<std::int16_t>(gray + raise), std::int16_t{255});
      level[i] = static_cast<std::uint8_t>(
          std::max(static_cast<std::int16_t>(raised - lower), std::int16_t{0}));
    } else {
      level[i] = static_cast<std::uint8_t>(gray);
    }
  }
  for (int i = std::max(count - 2, 0); i < count; ++i)
    level[i] = 0;
}

void GrayLevels(const std::uint8_t *bytes, int count, int boundedBrightness,
                std::uint8_t *level) {
  if (boundedBrightness == 0)
    GrayLevels<false>(bytes, count, 0, level);
  else
    GrayLevels<true>(bytes, count, boundedBrightness, level);
}

// out[i] is blue[i], green[i - 1] or red[i - 2] as byte i is blue, green or
// red: the values at each pixel's start spread over its three bytes.
void SpreadPixels(const std::uint8_t *blue, const std::uint8_t *green,
                  const std::uint8_t *red, int count, std::uint8_t *out) {
  int i = 0;
  for (; i + kPatternBytes <= count; i += kPatternBytes)
    for (int j = 0; j < kPatternBytes; ++j)
      out[i + j] =
          static_cast<std::uint8_t>((blue[i + j] & kChannel.mask[0][j]) |
                                    (green[i + j - 1] & kChannel.mask[1][j]) |
                                    (red[i + j - 2] & kChannel.mask[2][j]));
  for (; i < count; ++i)
    out[i] = i % 3 == 0 ? blue[i] : i % 3 == 1 ? green[i - 1] : red[i - 2];
}

} // namespace

int GrayLevel(unsigned red, unsigned green, unsigned blue, int brightness) {
  return static_cast<int>(
      RaisedChannel(Level(red, green, blue), BoundedBrightness(brightness)));
}

void ComposeMonochromeRow(const vPixel *leftRow, const vPixel *rightRow,
                          int width, int dx, int brightness, vPixel *out) {
  const int b = BoundedBrightness(brightness);
  ComposeSplitRow(
      leftRow, rightRow, width, dx, out,
      [b](vPixel right) {
        const unsigned gray = RaisedChannel(Level(right), b);
        return vPackPixel(0, gray, gray);
      },
      [b](vPixel left, vPixel right) {
        const unsigned gray = RaisedChannel(Level(right), b);
        return vPackPixel(RaisedChannel(Level(left), b), gray, gray);
      });
}

void ComposeColoredRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                       int dx, int brightness, vPixel *out) {
  const int b = BoundedBrightness(brightness);
  const auto raise = [b](unsigned component) {
    return RaisedChannel(static_cast<int>(component), b);
  };
  ComposeSplitRow(
      leftRow, rightRow, width, dx, out,
      [raise](vPixel right) {
        return vPackPixel(0, raise(vPixelGreen(right)),
                          raise(vPixelBlue(right)));
      },
      [raise](vPixel left, vPixel right) {
        return vPackPixel(raise(vPixelRed(left)), raise(vPixelGreen(right)),
                          raise(vPixelBlue(right)));
      });
}

void ComposeMonochromeBgrRow(const std::uint8_t *left,
                             const std::uint8_t *right, int width,
                             int brightness, std::uint8_t *out) {
  const int b = BoundedBrightness(brightness);
  // Two bytes before each block's levels, so that the spread's reads one and
  // two bytes back stay inside; the masks drop what they hold.
  std::uint8_t leftLevel[2 + 3 * kBlockPixels];
  std::uint8_t rightLevel[2 + 3 * kBlockPixels];
  leftLevel[0] = leftLevel[1] = rightLevel[0] = rightLevel[1] = 0;
  for (int x = 0; x < width; x += kBlockPixels) {
    const int bytes = 3 * std::min(kBlockPixels, width - x);
    const std::size_t at = 3 * static_cast<std::size_t>(x);
    GrayLevels(left + at, bytes, b, leftLevel + 2);
    GrayLevels(right + at, bytes, b, rightLevel + 2);
    SpreadPixels(rightLevel + 2, rightLevel + 2, leftLevel + 2, bytes,
                 out + at);
  }
}

void ComposeColoredBgrRow(const std::uint8_t *left, const std::uint8_t *right,
                          int width, int brightness, std::uint8_t *out) {
  const int b = BoundedBrightness(brightness);
  const std::size_t count = 3 * static_cast<std::size_t>(std::max(width, 0));
  std::size_t i = 0;
  for (; i + kPatternBytes <= count; i += kPatternBytes)
    for (int j = 0; j < kPatternBytes; ++j) {
      const int red = kChannel.mask[2][j];
      out[i + j] = Raised((left[i + j] & red) | (right[i + j] & ~red), b);
    }
  for (; i < count; ++i)
    out[i] = Raised(i % 3 == 2 ? left[i] : right[i], b);
}
