#ifndef BATCH_EYEFILES_H
#define BATCH_EYEFILES_H

#include "batch/eyerows.h"
#include "batch/formats/decodestatus.h"
#include "batch/formats/stereodecoder.h"
#include "image/tgaheader.h"

#include <memory>
#include <string>

class MemoryBudget;

// One eye ready to be read by rows: a TGA file read straight from the disk,
// or a picture of another format decoded into memory.
struct OpenedEye {
  std::unique_ptr<EyeRows> rows;
  // The TGA file's header; for another format, the header of the TGA file
  // that holds its picture, top row first.
  TgaHeader header;
  // A TGA file shorter than its header promises.
  bool cutShort = false;
};

// How opening each eye went.
struct EyesStatus {
  DecodeStatus left;
  DecodeStatus right;
  bool Ok() const { return left.Ok() && right.Ok(); }
};

// Opens the two eyes' files, each in whichever format its first bytes say.
// Two files to decode are decoded at once on two threads when the memory
// holds both. With a budget, the memory of the decoded pictures is taken
// from it first and stays taken until `held` is given back.
EyesStatus OpenEyes(const std::string &leftPath, const std::string &rightPath,
                    OpenedEye &left, OpenedEye &right,
                    MemoryBudget *budget = nullptr,
                    std::uint64_t *held = nullptr);

// Opens both eyes of one stereo file: an MPO, or a JPS (told by its
// "_JPSJPS_" segment or a name ending in .jps, its halves in `order`).
DecodeStatus OpenStereoEyes(const std::string &path, JpsOrder order,
                            OpenedEye &left, OpenedEye &right,
                            MemoryBudget *budget = nullptr,
                            std::uint64_t *held = nullptr);

// The header of a TGA file that holds a width x height picture, top row
// first: what --split writes and the window then echoes.
TgaHeader TopFirstTgaHeader(int width, int height);

#endif
