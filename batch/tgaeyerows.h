#ifndef BATCH_TGAEYEROWS_H
#define BATCH_TGAEYEROWS_H

#include "batch/eyerows.h"
#include "image/outcome.h"
#include "image/tgaheader.h"

#include <cstdint>
#include <vector>

// A TGA file's picture read row by row straight from the file, in the order
// its descriptor byte gives, with no canvas: the rows a load would draw,
// byte for byte. The file is read with pread, not mapped, so that a file
// shortened by another program meanwhile cannot bring the process down.
class TgaEyeRows : public EyeRows {
public:
  TgaEyeRows() = default;
  ~TgaEyeRows() override;
  TgaEyeRows(const TgaEyeRows &) = delete;
  TgaEyeRows &operator=(const TgaEyeRows &) = delete;

  // What a load of the file would come to: kOk, or the reason to refuse it.
  Outcome Open(const char *path);
  const TgaHeader &Header() const { return header; }
  // The file ends before the pixels its header promises; the rows past its
  // end repeat what was read last, as a load shows them.
  bool CutShort() const { return completeRows < header.height; }

  int Width() const override { return header.width; }
  int Height() const override { return header.height; }
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override;

private:
  void PrepareCut(std::uint64_t available);

  int descriptor = -1;
  TgaHeader header;
  std::uint64_t pixelsAt = 0;
  std::size_t rowBytes = 0;
  // Stored rows wholly in the file; the one after it is cut, the rest are
  // all the fill row.
  int completeRows = 0;
  std::vector<std::uint8_t> cutRow;
  std::vector<std::uint8_t> fillRow;
};

#endif
