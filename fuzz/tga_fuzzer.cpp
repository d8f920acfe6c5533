// Feeds one file, held in memory, through the reader a picture load uses:
// the header parse and check, a canvas of the declared size, and the rows
// decoded from a byte source in bands on several threads as the load reads
// them. The rows are also decoded straight from memory, one by one; both ways
// must give the same picture, and what a save writes of a row and its header
// must read back the same.

#include "fuzz/fuzzinput.h"
#include "image/lrmemorydc.h"
#include "image/tgacodec.h"
#include "image/tgafilereader.h"
#include "image/tgapixeldecoder.h"
#include "platform/memorybytesource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Larger pictures are skipped: they cost memory and time and reach no more
// of the parsing. This many pixels still span three of the decoder's reads.
constexpr std::int64_t kMaxPixels = 512 * 512;

// vPackPixel always sets the top byte, so no decoded pixel is 0, and a fresh
// canvas store is all zeros.
constexpr vPixel kUnwritten = 0;

bool ReadsBackTheSame(const TgaHeader &header, const vPixel *row, int width) {
  std::uint8_t saved[kTgaHeaderSize];
  EncodeTgaHeader(header, width, 1, saved);
  TgaHeader expected = header;
  expected.idLength = 0;
  expected.height = 1;
  const TgaHeader reread = ParseTgaHeader(saved, kTgaHeaderSize);
  if (!(reread == expected))
    return false;

  std::vector<std::uint8_t> bytes(3 * static_cast<std::size_t>(width));
  EncodeTgaRow(row, width, bytes.data());
  std::vector<vPixel> decoded(static_cast<std::size_t>(width), kUnwritten);
  TgaPixelDecoder(bytes.data(), bytes.size(), reread).DecodeRow(decoded.data());
  return std::equal(decoded.begin(), decoded.end(), row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  TgaFileReader reader;
  const Outcome opened =
      reader.Open(std::make_unique<MemoryByteSource>(data, size));
  const TgaHeader header = reader.Header();
  Require(header == ParseTgaHeader(data, size));
  Require(opened == CheckTgaHeader(header));
  if (opened != Outcome::kOk)
    return 0;
  const int width = header.width;
  const int height = header.height;
  Require(width > 0 && height > 0);
  if (std::int64_t{width} * height > kMaxPixels)
    return -1;

  std::unique_ptr<LRMemoryDC> canvas;
  // Bands of five rows on three threads, so that handing bands over and a
  // file that ends inside any band are tried.
  const BandWork bands{3, 5 * 3 * static_cast<std::size_t>(width)};
  if (reader.ReadPicture(canvas, CanvasReuse::kReleaseFirst, bands) !=
      Outcome::kOk)
    return 0;
  Require(canvas && canvas->Width() == width && canvas->Height() == height);
  Require(!reader.ReadRow(*canvas));

  // Rows of exactly the picture's width, so that the sanitizer sees a decoder
  // writing past one.
  std::vector<vPixel> direct(static_cast<std::size_t>(width), kUnwritten);
  const std::size_t headerBytes = std::min<std::size_t>(size, kTgaHeaderSize);
  TgaPixelDecoder fromMemory(data + headerBytes, size - headerBytes, header);
  for (int stored = 0; stored < height; ++stored) {
    fromMemory.DecodeRow(direct.data());
    const vPixel *row = canvas->Row(TgaCanvasRow(header, stored));
    Require(row != nullptr &&
            std::find(row, row + width, kUnwritten) == row + width);
    Require(std::equal(direct.begin(), direct.end(), row));
    Require(ReadsBackTheSame(header, row, width));
  }

  const int lastRow = TgaCanvasRow(header, height - 1);
  const vPixel last = canvas->Row(lastRow)[width - 1];
  Require(canvas->ReadPixel(width - 1, lastRow) ==
          (vPixelRed(last) | vPixelGreen(last) << 8 | vPixelBlue(last) << 16));
  return 0;
}
