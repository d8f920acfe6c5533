#ifndef BATCH_FORMATS_JPEGROWDECODER_H
#define BATCH_FORMATS_JPEGROWDECODER_H

#include "batch/formats/decodedpicture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Decodes one JPEG picture row by row, top first, with libjpeg's scanline
// API: at full size the pixels JpegDecoder gives (3 bytes a pixel, blue,
// green, red; grey expanded; CMYK and YCCK refused; any warning a failure,
// as is a progressive picture of more than 500 scans), or reduced by the
// decoder itself to 1/2, 1/4 or 1/8 of each side, which costs a fraction
// of a whole decode. The EXIF orientation is not applied. One decoder
// serves one thread at a time.
class JpegRowDecoder {
public:
  JpegRowDecoder();
  ~JpegRowDecoder();
  JpegRowDecoder(const JpegRowDecoder &) = delete;
  JpegRowDecoder &operator=(const JpegRowDecoder &) = delete;

  // Reads the headers of the JPEG in `data` (which must stay there until
  // the decoder is done) and makes ready to decode it at 1/`reduction`
  // (1, 2, 4 or 8) of its size: a progressive picture's scans are all read
  // now.
  DecodeStatus Start(const std::uint8_t *data, std::size_t size,
                     int reduction = 1);
  // The size of the rows given, once started.
  int Width() const;
  int Height() const;
  // After a Start that succeeded: decodes the next `count` rows into
  // rows[0] .. rows[count - 1], each 3 x Width() bytes. Once a call has
  // failed, every later one fails the same way.
  DecodeStatus Read(std::uint8_t *const *rows, int count);
  // After the last row: reads the data to its end, where a cut or damaged
  // file still shows.
  DecodeStatus Finish();

private:
  struct State;
  std::unique_ptr<State> state;
};

// What a JpegRowDecoder holds besides the rows it gives, for a picture of
// `width` columns decoded row by row whose header asks `workBytes` of a
// whole decode (a progressive picture's coefficients).
std::uint64_t JpegRowDecoderBytes(int width, std::uint64_t workBytes);

// Decodes the JPEG in `data` whole at 1/`reduction` of its size into
// `picture`, upright by `orientation` (the EXIF value), with the size
// checked against the free memory first.
DecodeStatus DecodeReducedJpeg(const std::uint8_t *data, std::size_t size,
                               int reduction, int orientation,
                               DecodedPicture &picture);

#endif
