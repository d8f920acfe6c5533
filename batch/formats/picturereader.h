#ifndef BATCH_FORMATS_PICTUREREADER_H
#define BATCH_FORMATS_PICTUREREADER_H

#include "batch/formats/decodedpicture.h"
#include "batch/formats/stereodecoder.h"

#include <string>

class PictureFile;
struct PictureDescription;

// Decodes a file already read into memory that holds one eye's picture, as
// ReadPictureFile does; with the description its header gave, which tells
// the format.
DecodeStatus DecodePictureFile(const PictureFile &file,
                               DecodedPicture &picture);
DecodeStatus DecodePictureFile(const PictureFile &file,
                               const PictureDescription &description,
                               DecodedPicture &picture);

// Reads a file that holds one eye's picture, in whichever format its first
// bytes say: TGA (the project's TGA decoding, with its own refusals), JPEG
// (turned upright), PNG, or the first picture of an MPO file. A JPS file is
// read as the one JPEG picture it is.
DecodeStatus ReadPictureFile(const std::string &path, DecodedPicture &picture);

// Decodes both eyes of a stereo file already read into memory, as
// ReadStereoFile does; `path` is its name, which may say it is a JPS.
DecodeStatus DecodeStereoFile(const std::string &path, const PictureFile &file,
                              JpsOrder order, DecodedPicture &left,
                              DecodedPicture &right);
DecodeStatus DecodeStereoFile(const std::string &path, const PictureFile &file,
                              const PictureDescription &description,
                              JpsOrder order, DecodedPicture &left,
                              DecodedPicture &right);

// A name ending in .jps, in any case: a JPEG so named holds a stereo pair.
bool NamedJps(const std::string &path);

// Reads both eyes from one stereo file: an MPO file, or a JPS file (told by
// its "_JPSJPS_" segment or by a name ending in .jps). Any other picture
// holds one eye only: kOnePicture.
DecodeStatus ReadStereoFile(const std::string &path, JpsOrder order,
                            DecodedPicture &left, DecodedPicture &right);

// How reading each of the two eye files went.
struct EyeFileStatus {
  DecodeStatus left;
  DecodeStatus right;
};

// Reads the left and the right eye's files at once, on two threads. Each
// picture is replaced only when its file was read.
EyeFileStatus ReadEyeFiles(const std::string &leftPath,
                           const std::string &rightPath, DecodedPicture &left,
                           DecodedPicture &right);

#endif
