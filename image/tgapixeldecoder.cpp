#include "image/tgapixeldecoder.h"

#include "image/tgacodec.h"
#include "platform/bytesource.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough that reading costs little, small enough that a slow source
// still shows its rows arriving every few hundred kilobytes.
constexpr std::uint64_t kChunkSize = 256 << 10;

} // namespace

TgaPixelDecoder::TgaPixelDecoder(ByteSource &in, const TgaHeader &header)
    : source(&in), width(std::max<int>(header.width, 0)) {
  // Small files get a buffer of their own size; a pixel needs 3 bytes at once.
  const std::uint64_t needed =
      header.idLength +
      3ull * static_cast<std::uint64_t>(width) *
          static_cast<std::uint64_t>(std::max<int>(header.height, 0));
  buffer.resize(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(needed, 3, kChunkSize)));
  Skip(header.idLength);
}

TgaPixelDecoder::TgaPixelDecoder(const std::uint8_t *data, std::size_t size,
                                 const TgaHeader &header)
    : next(data), end(data + size), width(std::max<int>(header.width, 0)) {
  Skip(header.idLength);
}

bool TgaPixelDecoder::Refill() {
  if (!source)
    return false;
  // Keep the start of a pixel that the last chunk cut in two.
  const std::size_t kept = static_cast<std::size_t>(end - next);
  if (kept > 0)
    std::memmove(buffer.data(), next, kept);
  const std::size_t wanted = buffer.size() - kept;
  const std::size_t got = source->Read(buffer.data() + kept, wanted);
  if (got < wanted)
    source = nullptr;
  next = buffer.data();
  end = next + kept + got;
  return got > 0;
}

void TgaPixelDecoder::Skip(std::size_t count) {
  while (count > 0) {
    if (next == end && !Refill())
      return;
    const std::size_t step =
        std::min(count, static_cast<std::size_t>(end - next));
    next += step;
    count -= step;
  }
}

void TgaPixelDecoder::DecodeRow(vPixel *row) {
  int x = 0;
  while (x < width) {
    // One read either fills the buffer or reaches the end of the stream.
    if (end - next < 3)
      Refill();
    const std::size_t whole = static_cast<std::size_t>(end - next) / 3;
    if (whole == 0)
      break;
    const int count = static_cast<int>(
        std::min<std::size_t>(whole, static_cast<std::size_t>(width - x)));
    DecodeTgaPixels(next, count, row + x);
    next += 3 * static_cast<std::size_t>(count);
    x += count;
    previous = row[x - 1];
  }
  if (x == width)
    return;

  // The file ended; a pixel it cut short keeps the components it still has.
  cutShort = true;
  if (next != end) {
    const unsigned green = end - next >= 2 ? next[1] : vPixelGreen(previous);
    previous = vPackPixel(vPixelRed(previous), green, next[0]);
    next = end;
  }
  std::fill(row + x, row + width, previous);
}

std::size_t TgaPixelDecoder::TakeBytes(std::uint8_t *out, std::size_t size) {
  std::size_t got = std::min(size, static_cast<std::size_t>(end - next));
  if (got > 0) {
    std::memcpy(out, next, got);
    next += got;
  }
  if (got < size && source) {
    const std::size_t read = source->Read(out + got, size - got);
    if (read < size - got)
      source = nullptr;
    got += read;
  }
  return got;
}
