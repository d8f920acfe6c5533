#ifndef BATCH_EYEFILES_H
#define BATCH_EYEFILES_H

#include "batch/eyerows.h"
#include "batch/formats/decodestatus.h"
#include "batch/formats/embeddedmetadata.h"
#include "batch/formats/picturemetadata.h"
#include "batch/formats/stereodecoder.h"
#include "image/tgaheader.h"

#include <memory>
#include <string>
#include <vector>

class PairMemory;
struct DescribedPicture;

// One eye ready to be read by rows: a TGA file read straight from the disk,
// or a picture of another format decoded into memory.
struct OpenedEye {
  std::unique_ptr<EyeRows> rows;
  // The file it comes from.
  std::string path;
  // The TGA file's header; for another format, the header of the TGA file
  // that holds its picture, top row first.
  TgaHeader header;
  // A TGA file shorter than its header promises.
  bool cutShort = false;
  // The eye as messages name it: its file, and for a stereo file which eye.
  std::string name;
  // Its EXIF block and colour profile, as read and checked; a TGA file has
  // neither. An eye converted to sRGB has the sRGB profile.
  PictureMetadata metadata;
  bool convertedToSrgb = false;
  // What became of its colour profile, where that is worth a warning: left
  // out as unsound, or converted from.
  std::vector<std::string> warnings;
};

// Why the eye's EXIF block is not written with it, as a warning; empty when
// it is, or it has none.
std::string ExifWarning(const OpenedEye &eye);
// What a width x height picture written from `eye` carries: its EXIF block
// written anew for that size, and its colour profile, or sRGB's when
// `srgb`.
EmbeddedMetadata EmbeddedFor(const OpenedEye &eye, bool srgb, int width,
                             int height);

// How Open makes the colours of the two eyes agree (see PlanColours).
struct ColourMatching {
  // The anaglyph's method assumes sRGB primaries.
  bool srgbOnly = false;
  // The threads that convert; 0: one per core.
  int threads = 0;
};

// How opening each eye went.
struct EyesStatus {
  DecodeStatus left;
  DecodeStatus right;
  bool Ok() const { return left.Ok() && right.Ok(); }
};

// The size an eye will have, from its file's header; 0 x 0 when the header
// does not say (its decoder then says why).
struct EyeSize {
  int width = 0;
  int height = 0;
  bool Known() const { return width > 0 && height > 0; }
};

// The files that a pair's eyes come from, on their way from the command
// line to the decoders: LEFT and RIGHT, or one STEREO file holding both.
// Each file's format is told from its first bytes once; a TGA file is then
// opened to be read by rows, any other is read whole into memory (only when
// ReadWhole is called, so that its memory can be reserved first) and
// described from its headers once, for every later step.
class EyeFiles {
public:
  EyeFiles();
  ~EyeFiles();
  EyeFiles(const EyeFiles &) = delete;
  EyeFiles &operator=(const EyeFiles &) = delete;

  // Opens the two eyes' files. The left eye's failure is told first, as
  // the window loads it first.
  EyesStatus FindPair(const std::string &left, const std::string &right);
  // Opens one stereo file: an MPO, or a JPS (told by its "_JPSJPS_" segment
  // or a name ending in .jps), its halves in `order`. A TGA or PNG file holds
  // one picture: kOnePicture.
  DecodeStatus FindStereo(const std::string &path, JpsOrder order);

  // JPEG eyes that the decoder gives in the file's row order (upright or
  // mirrored) are to be decoded as their rows are asked for
  // (StreamedJpegEye) rather than whole; before ReadWhole.
  void StreamJpeg(bool stream) { streamJpeg = stream; }

  // Reads whole and describes the files that are decoded from memory.
  EyesStatus ReadWhole();
  // Gives back the memory of the files read whole; ReadWhole reads them
  // again.
  void DropWhole();

  // After ReadWhole: the eyes' sizes (the left eye first, as the files
  // give them), and whether each is decoded into memory rather than read by
  // rows.
  EyeSize Size(int eye) const;
  bool Decoded(int eye) const;
  // The eye is decoded as its rows are asked for; it then keeps its file.
  bool Streamed(int eye) const;
  // What decoding a streamed eye whole takes; 0 for another.
  std::uint64_t WholeBytes(int eye) const;
  // The memory that reading and decoding the files takes, for PairMemory's
  // decoding stage, and what the decoded pictures keep afterwards.
  void AddDecoding(PairMemory &memory) const;
  std::uint64_t KeptBytes() const;
  // The files as the tool names them in a message.
  std::string Names() const;

  // Decodes the eyes, or makes them ready to be read by rows, giving back
  // the memory of the files read whole. Two files to decode are decoded at
  // once on two threads when the memory holds both. Each eye's metadata is
  // read, and the eyes converted to sRGB as `colours` and their profiles
  // say.
  EyesStatus Open(OpenedEye &left, OpenedEye &right,
                  const ColourMatching &colours = {});

private:
  struct File;

  const DescribedPicture *StreamedPicture(int eye) const;
  EyesStatus OpenPair(OpenedEye &left, OpenedEye &right,
                      const ColourMatching &colours);
  DecodeStatus OpenStereo(OpenedEye &left, OpenedEye &right,
                          const ColourMatching &colours);

  std::vector<File> files;
  JpsOrder order = JpsOrder::kCrossEyed;
  bool stereo = false;
  bool streamJpeg = false;
};

// The header of a TGA file that holds a width x height picture, top row
// first: what --split writes and the window then echoes.
TgaHeader TopFirstTgaHeader(int width, int height);

#endif
