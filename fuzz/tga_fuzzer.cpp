// Feeds one file, held in memory, through what a picture load does without
// the display: the header parse and check, a canvas of the declared size, and
// the rows decoded from a stream as the load reads them. The rows are also
// decoded straight from memory; both ways must give the same picture, and
// what a save writes of a row and its header must read back the same.

#include "image/lrmemorydc.h"
#include "image/tgacodec.h"
#include "image/tgapixeldecoder.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <vector>

namespace {

// Larger pictures are skipped: they cost memory and time and reach no more
// of the parsing. This many pixels still span three of the decoder's reads.
constexpr std::int64_t kMaxPixels = 512 * 512;

// The load's starting view.
constexpr int kViewSide = 400;

// vPackPixel always sets the top byte, so no decoded pixel is 0, and a fresh
// canvas store is all zeros.
constexpr vPixel kUnwritten = 0;

class MemoryStreamBuf : public std::streambuf {
public:
  MemoryStreamBuf(const std::uint8_t *data, std::size_t size) {
    char *begin = const_cast<char *>(reinterpret_cast<const char *>(data));
    setg(begin, begin, begin + size);
  }
};

void Require(bool holds) {
  if (!holds)
    __builtin_trap();
}

bool Written(const std::vector<vPixel> &row) {
  return std::find(row.begin(), row.end(), kUnwritten) == row.end();
}

bool ReadsBackTheSame(const TgaHeader &header, const std::vector<vPixel> &row) {
  const int width = static_cast<int>(row.size());
  std::uint8_t saved[kTgaHeaderSize];
  EncodeTgaHeader(header, width, 1, saved);
  TgaHeader expected = header;
  expected.idLength = 0;
  expected.height = 1;
  const TgaHeader reread = ParseTgaHeader(saved, kTgaHeaderSize);
  if (!(reread == expected))
    return false;

  std::vector<std::uint8_t> bytes(3 * row.size());
  EncodeTgaRow(row.data(), width, bytes.data());
  std::vector<vPixel> decoded(row.size(), kUnwritten);
  TgaPixelDecoder(bytes.data(), bytes.size(), reread).DecodeRow(decoded.data());
  return decoded == row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  MemoryStreamBuf buffer(data, size);
  std::istream file(&buffer);
  std::uint8_t bytes[kTgaHeaderSize];
  file.read(reinterpret_cast<char *>(bytes), kTgaHeaderSize);
  const TgaHeader header =
      ParseTgaHeader(bytes, static_cast<std::size_t>(file.gcount()));
  if (CheckTgaHeader(header) != kTgaOk)
    return 0;
  const int width = header.width;
  const int height = header.height;
  Require(width > 0 && height > 0);
  if (std::int64_t{width} * height > kMaxPixels)
    return -1;

  LRMemoryDC canvas(width, height);
  if (!canvas.MakeStore())
    return 0;

  // Rows of exactly the picture's width, so that the sanitizer sees a decoder
  // writing past one.
  std::vector<vPixel> streamed(static_cast<std::size_t>(width), kUnwritten);
  std::vector<vPixel> direct(static_cast<std::size_t>(width), kUnwritten);
  const std::size_t headerBytes = std::min<std::size_t>(size, kTgaHeaderSize);
  TgaPixelDecoder fromStream(file, header);
  TgaPixelDecoder fromMemory(data + headerBytes, size - headerBytes, header);
  for (int stored = 0; stored < height; ++stored) {
    fromStream.DecodeRow(streamed.data());
    fromMemory.DecodeRow(direct.data());
    Require(Written(streamed) && streamed == direct);
    Require(ReadsBackTheSame(header, streamed));
    vPixel *row = canvas.Row(TgaCanvasRow(header, stored));
    Require(row != nullptr && row[0] == kUnwritten);
    std::copy(streamed.begin(), streamed.end(), row);
    std::fill(streamed.begin(), streamed.end(), kUnwritten);
    std::fill(direct.begin(), direct.end(), kUnwritten);
  }

  // The load clears the view at the pane's scroll offsets before reading;
  // here the origin fields stand in for them, so that any offset is tried.
  canvas.SetPen(vPen());
  canvas.ClearArea(header.xOrigin, header.yOrigin, kViewSide, kViewSide);
  const int lastRow = TgaCanvasRow(header, height - 1);
  const vPixel last = canvas.Row(lastRow)[width - 1];
  Require(canvas.ReadPixel(width - 1, lastRow) ==
          (vPixelRed(last) | vPixelGreen(last) << 8 | vPixelBlue(last) << 16));
  return 0;
}
