#ifndef BATCH_WRITERTABLE_H
#define BATCH_WRITERTABLE_H

#include "anaglyph/anaglyphmethod.h"
#include "batch/enumset.h"
#include "batch/formats/encodestatus.h"
#include "batch/formats/stereodecoder.h"
#include "batch/outputformat.h"
#include "batch/pictureview.h"
#include "batch/stereolayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

class ByteSink;
struct AnimationFrames;
struct PictureRows;
struct SaveSettings;

// What the tool knows of writing one format, and the functions that do: one
// row of the table of writers, which every choice of a writer reads.
struct WriterInfo {
  OutputFormat format;
  // As the messages give it: TGA, PNG, JPEG.
  const char *name;
  // What --format calls it.
  const char *formatName;
  // The extensions a file's name may end in, in any case, without the dot;
  // the first is given to the files --dir makes. --format takes them too.
  std::array<const char *, 2> extensions;
  // The most pixels a side may have.
  std::int64_t maxSide;
  // What it can hold: the layouts, and the methods of an anaglyph.
  EnumSet<StereoLayout> layouts;
  EnumSet<AnaglyphMethod> methods;
  // Whether the picture's EXIF and ICC profile go into the file.
  bool keepsMetadata;
  // Writes the picture as its rows are made, holding only the rows in
  // flight; null for a format encoded from the whole picture.
  EncodeStatus (*writeRows)(const PictureRows &picture,
                            const SaveSettings &settings, ByteSink &sink);
  // Encodes a whole picture; null for a format written by rows.
  EncodeStatus (*writeWhole)(const PictureView &picture,
                             const SaveSettings &settings, ByteSink &sink);
  // The most memory the encoder takes for a columns x rows picture, beside
  // the picture or its rows in flight.
  std::uint64_t (*encoderBytes)(const SaveSettings &settings,
                                std::int64_t columns, std::int64_t rows);
  // The size of the file of a columns x rows picture; null for a format
  // whose size is known only once it is written.
  std::uint64_t (*fileSize)(std::int64_t columns, std::int64_t rows);
  // The layout a writer of both eyes puts them in itself, whatever --layout
  // says (which it refuses but for the default); null for one that writes
  // the layout asked for.
  StereoLayout (*ownLayout)(JpsOrder order) = nullptr;
  // How many pictures the file holds, the laid-out rows cut into as many
  // from the top, each of them within maxSide.
  int pictures = 1;
  // Encodes the frames of an animation; null for a format of still
  // pictures.
  EncodeStatus (*writeFrames)(const AnimationFrames &frames,
                              const SaveSettings &settings,
                              ByteSink &sink) = nullptr;
};

// Every writer, TGA (the default) first.
std::span<const WriterInfo> Writers();
const WriterInfo &WriterOf(OutputFormat format);

// The layout the eyes are written in as `format`: its writer's own, else
// the one asked for.
StereoLayout LayoutWritten(OutputFormat format, StereoLayout asked,
                           JpsOrder order);

// Why `writer` cannot hold a picture made in `layout` (an anaglyph made
// with `method`), naming the conflict as a usage error says it; empty when
// it can.
std::string WhyNotAccepted(const WriterInfo &writer, StereoLayout layout,
                           AnaglyphMethod method);

#endif
