#ifndef BATCH_FORMATS_PNGENCODER_H
#define BATCH_FORMATS_PNGENCODER_H

#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/encodestatus.h"
#include "batch/pictureview.h"
#include "platform/bytesink.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Makes rows first .. first + count - 1 of a picture (0 is the top row) at
// `out`, 3 bytes a pixel: blue, green, red. Called from several threads at
// once, for rows asked for before too.
using PngRowMaker =
    std::function<void(int first, int count, std::uint8_t *out)>;

// A band of about this many bytes of filtered rows is compressed at a time:
// many bands for the threads to share, each long beside the 32 KiB before it
// that it is filtered and compressed with again.
constexpr std::size_t kPngBandBytes = std::size_t{512} << 10;

// Writes a width x height picture to `sink` as an 8-bit RGB PNG, its rows
// made, filtered and compressed in bands on `threads` threads (0: one per
// core), held only while they are in flight. Fewer threads are used where
// memory or threads are short; short of memory even for one, the status
// says so and nothing is written. The colour profile and the EXIF block of
// `metadata` are written before the image data, in iCCP and eXIf chunks.
EncodeStatus EncodePng(int width, int height, const PngRowMaker &rows,
                       ByteSink &sink, int threads = 0,
                       std::size_t bandBytes = kPngBandBytes,
                       const EmbeddedMetadata &metadata = {});
// The same for a picture in memory.
EncodeStatus EncodePng(const PictureView &picture, ByteSink &sink,
                       int threads = 0, std::size_t bandBytes = kPngBandBytes,
                       const EmbeddedMetadata &metadata = {});

// The memory that EncodePng takes for a width x height picture on `threads`
// threads where memory is not short: the bands in flight and each thread's
// rows and compressor.
std::uint64_t PngEncoderBytes(int width, int height, int threads = 0);

#endif
