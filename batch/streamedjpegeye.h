#ifndef BATCH_STREAMEDJPEGEYE_H
#define BATCH_STREAMEDJPEGEYE_H

#include "batch/eyerows.h"
#include "batch/formats/decodedpicture.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class JpegRowDecoder;
class PictureFile;
class SrgbConversion;

// One eye's JPEG picture decoded as its rows are asked for, top first, on a
// thread of its own that keeps a few bands of rows ahead in a ring: the
// rows the whole picture's decoding gives, without ever holding it. The
// rows must be asked for going down the picture, each eye's rows above
// those still to come let go with RowsDone; a row asked for out of that
// order is black and fails the eye. Only upright pictures are read this
// way, and mirrored ones (EXIF orientations 1 and 2), whose rows come in
// the file's order.
class StreamedJpegEye : public EyeRows {
public:
  // The rows kept at once.
  static constexpr int kRingRows = 96;

  // The picture of `size` bytes at `offset` in `file` (which the other eye
  // of a stereo file may share), width x height as its header gives them,
  // `orientation` 1 or 2.
  StreamedJpegEye(std::shared_ptr<const PictureFile> file, std::size_t offset,
                  std::size_t size, int width, int height, int orientation);
  ~StreamedJpegEye() override;
  StreamedJpegEye(const StreamedJpegEye &) = delete;
  StreamedJpegEye &operator=(const StreamedJpegEye &) = delete;

  // Converts every row and every whole or reduced picture this eye gives
  // to sRGB with `conversion`; before the first row is asked for.
  void ConvertWith(std::shared_ptr<const SrgbConversion> conversion);

  // The most memory an eye of `width` columns, whose decoder needs
  // `workBytes` besides its rows, takes while it is read so.
  static std::uint64_t Bytes(int width, std::uint64_t workBytes);

  int Width() const override { return width; }
  int Height() const override { return height; }
  // Waits for row y; a pointer into the ring, valid until the row is let go.
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override;
  void RowsDone(int y) const override;

  // Decodes the rest of the picture, none of which is asked for any more,
  // to its end, where a damaged file still shows: how the decoding went.
  DecodeStatus Finish();

  // The whole picture upright, or reduced by the decoder to 1/`reduction`
  // of each side, decoded apart from the rows.
  DecodeStatus DecodeWhole(DecodedPicture &picture) const;
  DecodeStatus DecodeReduced(int reduction, DecodedPicture &picture) const;

private:
  void Begin() const;
  void Decode() const;
  // Decodes the next rows that the ring has room for, with `lock` held
  // on entry and on return but not while decoding.
  void DecodeSome(std::unique_lock<std::mutex> &lock) const;
  void Fail(const DecodeStatus &status) const;

  std::shared_ptr<const PictureFile> file;
  std::size_t offset;
  std::size_t size;
  int width;
  int height;
  bool mirrored;
  std::shared_ptr<const SrgbConversion> conversion;
  std::size_t rowBytes;
  std::unique_ptr<std::uint8_t[]> ring;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable std::thread thread;
  mutable std::unique_ptr<JpegRowDecoder> decoder;
  mutable bool begun = false;
  mutable bool decoding = false;
  mutable bool stopping = false;
  mutable bool ended = false;
  // Rows above `decoded` are in the ring, those above `released` are let go.
  mutable int decoded = 0;
  mutable int released = 0;
  mutable DecodeStatus status;
};

#endif
