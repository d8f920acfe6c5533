#ifndef BATCH_FORMATS_PNGCHUNKSTREAM_H
#define BATCH_FORMATS_PNGCHUNKSTREAM_H

#include <cstddef>
#include <cstdint>

// The bytes of a PNG file held in memory as the decoder is to read them: the
// ancillary chunks the batch tool does not use are left out, so that none of
// them costs memory or time however long it is or whatever it inflates to
// (text, and the many others). What passes: the signature, every critical
// chunk (the decoder refuses those it does not know), the transparency
// (tRNS) and, unless dropped, the colour profile (iCCP). A chunk that runs
// past the end of the file passes as it is, for the decoder to find it cut.
//
// It also tells what the chunks before the image data hold, from their
// lengths alone.
class PngChunkStream {
public:
  PngChunkStream(const std::uint8_t *data, std::size_t size);

  // Copies the next `length` bytes of the stream to `into`; fewer only where
  // the file ends. Gives the number copied.
  std::size_t Read(std::uint8_t *into, std::size_t length);

  // Before the first image data chunk: the number of palette entries (0
  // without a PLTE chunk) and the length of the first tRNS chunk (-1
  // without one).
  std::int64_t PaletteEntries() const { return paletteEntries; }
  std::int64_t TransparencyBytes() const { return transparencyBytes; }

private:
  // Moves past the chunks left out, up to the next one that passes.
  void SkipLeftOut();

  const std::uint8_t *data;
  std::size_t size;
  // Where the next byte comes from, and the end of the piece that passes
  // whole from there.
  std::size_t at = 0;
  std::size_t passingEnd = 0;
  std::int64_t paletteEntries = 0;
  std::int64_t transparencyBytes = -1;
};

#endif
