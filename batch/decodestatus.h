#ifndef BATCH_DECODESTATUS_H
#define BATCH_DECODESTATUS_H

#include <string>

// What reading a picture file can come to, whatever its format.
enum class DecodeResult {
  kOk,
  kCannotOpen,
  kUnknownFormat,
  // The decoder refused the data; DecodeStatus::reason gives its words.
  kCorrupt,
  // An MPO file whose index names only one picture where two are needed.
  kOnePicture,
  kCmyk,
  // A side of 0 or over 32767 pixels, or more than the memory free now.
  kSizeNotSupported,
  // A TGA file refused by the project's TGA reader.
  kTgaNotTrueColor,
  kTgaNot24Bit,
};

struct DecodeStatus {
  DecodeResult result = DecodeResult::kOk;
  std::string reason;

  bool Ok() const { return result == DecodeResult::kOk; }
  // The text shown after the file's name.
  std::string Message() const;
};

inline DecodeStatus Refused(DecodeResult result) { return {result, {}}; }
inline DecodeStatus Corrupt(std::string reason) {
  return {DecodeResult::kCorrupt, std::move(reason)};
}

#endif
