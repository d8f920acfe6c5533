#ifndef BATCH_FORMATS_JPEGROWENCODER_H
#define BATCH_FORMATS_JPEGROWENCODER_H

#include "batch/formats/chromasubsampling.h"
#include "batch/formats/encodestatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ByteSink;

// Encodes a picture row by row, top first, with libjpeg's scanline API, as
// the rows come: the baseline JFIF file EncodeJpeg writes of the same
// pixels, byte for byte, its bytes handed to the sink as they are made. Rows
// are 3 bytes a pixel: blue, green, red.
class JpegRowEncoder {
public:
  JpegRowEncoder();
  ~JpegRowEncoder();
  JpegRowEncoder(const JpegRowEncoder &) = delete;
  JpegRowEncoder &operator=(const JpegRowEncoder &) = delete;

  // Begins a width x height picture at `quality` (1 to 100), its colour kept
  // as `subsampling` says, written to `sink`; with `restartRows`, a restart
  // marker after every so many rows of MCUs.
  EncodeStatus Start(int width, int height, ByteSink &sink, int quality,
                     ChromaSubsampling subsampling, int restartRows = 0);
  // Adds a marker segment (an APPn's marker and payload) to the file's
  // header: after Start, before the first row.
  EncodeStatus AddSegment(int marker, const std::uint8_t *data,
                          std::size_t size);
  // Encodes the next `count` rows, `pitch` bytes apart.
  EncodeStatus Write(const std::uint8_t *rows, std::size_t pitch, int count);
  // After the last row: ends the file and hands on its last bytes.
  EncodeStatus Finish();

private:
  struct State;
  std::unique_ptr<State> state;
};

// What a JpegRowEncoder holds for a picture `width` columns wide.
std::uint64_t JpegRowEncoderBytes(int width);

#endif
