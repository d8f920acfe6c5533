/*
 * Decodes a JPEG band by band into a ring of rows, ahead of the caller who reads them. Row starts
 * the decoding on its first call and waits until its row is there, RowsDone frees slots for
 * further bands, and Finish runs the rest and gives the outcome. The mutex guards the counters,
 * flags and status that both sides share, while the decoding itself runs with the mutex free.
 */
#include "batch/streamedjpegeye.h"

#include "batch/formats/jpegdecoder.h"
#include "batch/formats/jpegrowdecoder.h"
#include "batch/formats/picturefile.h"
#include "batch/formats/srgbconversion.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

// Rows decoded at a time: a band small enough to stay in the caches.
constexpr int kChunkRows = 16;

void Mirror(std::uint8_t *row, int width) {
  for (int x = 0, other = width - 1; x < other; ++x, --other)
    std::swap_ranges(row + 3 * x, row + 3 * x + 3, row + 3 * other);
}

} // namespace

StreamedJpegEye::StreamedJpegEye(std::shared_ptr<const PictureFile> file,
                                 std::size_t offset, std::size_t size,
                                 int width, int height, int orientation)
    : file(std::move(file)), offset(offset), size(size), width(width),
      height(height), mirrored(orientation == 2),
      rowBytes(3 * static_cast<std::size_t>(width)),
      ring(std::make_unique_for_overwrite<std::uint8_t[]>(kRingRows *
                                                          rowBytes)) {}

StreamedJpegEye::~StreamedJpegEye() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  if (thread.joinable())
    thread.join();
}

std::uint64_t StreamedJpegEye::Bytes(int width, std::uint64_t workBytes) {
  return kRingRows * 3 * std::uint64_t(width) +
         JpegRowDecoderBytes(width, workBytes);
}

void StreamedJpegEye::Begin() const {
  if (begun)
    return;
  begun = true;
  decoder = std::make_unique<JpegRowDecoder>();
  // Without a thread of its own, the rows are decoded as they are asked for.
  try {
    thread = std::thread([this] { Decode(); });
  } catch (const std::system_error &) {
  }
}

void StreamedJpegEye::Decode() const {
  std::unique_lock<std::mutex> lock(mutex);
  while (!ended) {
    // With nothing let go, the thread sleeps once rows 0 to 95 are in the ring, until RowsDone or
    // Finish raises `released`.
    changed.wait(lock, [&] {
      return stopping || ended ||
             decoded < std::min(height, released + kRingRows);
    });
    if (stopping)
      return;
    if (!ended)
      DecodeSome(lock);
  }
}

void StreamedJpegEye::DecodeSome(std::unique_lock<std::mutex> &lock) const {
  decoding = true;
  const int first = decoded;
  const int count =
      std::min({kChunkRows, height - first, released + kRingRows - first});
  lock.unlock();
  DecodeStatus result;
  if (first == 0) {
    result = decoder->Start(file->Data() + offset, size);
    // The ring's rows are as wide as the constructor was told, so a picture of another size has to
    // be refused before any row is written.
    if (result.Ok() &&
        (decoder->Width() != width || decoder->Height() != height))
      result = Corrupt("the picture's size is not the one its header gave");
  }
  if (result.Ok() && count > 0) {
    // Row 100 goes into slot 4, which held row 4. `count` reaches no further than the rows let go
    // allow, so no reader still uses that slot while the mutex is free.
    std::uint8_t *rows[kChunkRows];
    for (int i = 0; i < count; ++i)
      rows[i] = ring.get() + (first + i) % kRingRows * rowBytes;
    result = decoder->Read(rows, count);
    if (result.Ok() && mirrored)
      for (int i = 0; i < count; ++i)
        Mirror(rows[i], width);
    if (result.Ok() && conversion)
      for (int i = 0; i < count; ++i)
        conversion->Convert(rows[i], static_cast<std::size_t>(width));
  }
  if (result.Ok() && first + count == height)
    result = decoder->Finish();
  lock.lock();
  decoding = false;
  // Row may have failed the eye while the mutex was free; this band's result is then dropped and
  // the first failure stands.
  if (!ended) {
    if (!result.Ok())
      Fail(result);
    decoded = first + count;
    ended = ended || decoded == height;
  }
  changed.notify_all();
}

// The first failure is the one told.
void StreamedJpegEye::Fail(const DecodeStatus &failure) const {
  if (status.Ok())
    status = failure;
  ended = true;
  changed.notify_all();
}

const std::uint8_t *StreamedJpegEye::Row(int y, std::uint8_t *scratch) const {
  std::unique_lock<std::mutex> lock(mutex);
  Begin();
  // Decoding stops at released + kRingRows, so waiting for a row beyond that might never end; the
  // eye fails instead. With 40 rows let go, rows 40 to 135 may be asked for.
  if (y < released || y >= released + kRingRows || y >= height)
    Fail({Outcome::kWriteFailed,
          "the picture's rows were asked for out of their order"});
  while (status.Ok() && decoded <= y) {
    // Without a thread the caller decodes for itself, and `decoding` keeps a second caller from
    // using the decoder at the same time.
    if (thread.joinable() || decoding)
      changed.wait(lock);
    else
      DecodeSome(lock);
  }
  if (!status.Ok()) {
    std::memset(scratch, 0, rowBytes);
    return scratch;
  }
  return ring.get() + y % kRingRows * rowBytes;
}

void StreamedJpegEye::RowsDone(int y) const {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    released = std::clamp(y, released, height);
  }
  changed.notify_all();
}

DecodeStatus StreamedJpegEye::Finish() {
  std::unique_lock<std::mutex> lock(mutex);
  Begin();
  // Makes room down to the last row. Pointers that Row gave earlier are no longer valid from here
  // on.
  released = height;
  changed.notify_all();
  while (!ended) {
    if (thread.joinable() || decoding)
      changed.wait(lock);
    else
      DecodeSome(lock);
  }
  // The thread needs the mutex once more to see `ended` and leave, so joining it with the mutex
  // held would never return.
  lock.unlock();
  if (thread.joinable())
    thread.join();
  return status;
}

// `conversion` is read without the mutex while decoding, so it must be set before Row or Finish
// starts the thread.
void StreamedJpegEye::ConvertWith(
    std::shared_ptr<const SrgbConversion> converted) {
  conversion = std::move(converted);
}

// Works with a decoder of its own and none of the ring's state, so it neither waits for the rows
// nor disturbs them.
DecodeStatus StreamedJpegEye::DecodeWhole(DecodedPicture &picture) const {
  const DecodeStatus status =
      JpegDecoder().Decode(file->Data() + offset, size, picture);
  if (status.Ok() && conversion)
    conversion->Convert(picture, 0);
  return status;
}

DecodeStatus StreamedJpegEye::DecodeReduced(int reduction,
                                            DecodedPicture &picture) const {
  const DecodeStatus status = DecodeReducedJpeg(
      file->Data() + offset, size, reduction, mirrored ? 2 : 1, picture);
  if (status.Ok() && conversion)
    conversion->Convert(picture, 0);
  return status;
}
