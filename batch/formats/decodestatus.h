#ifndef BATCH_FORMATS_DECODESTATUS_H
#define BATCH_FORMATS_DECODESTATUS_H

#include "image/outcome.h"

#include <string>

// What reading a picture file came to, whatever its format: one of the
// outcomes of a load, with the decoder's own words where it refused the data.
struct DecodeStatus {
  Outcome result = Outcome::kOk;
  std::string reason;

  bool Ok() const { return result == Outcome::kOk; }
  // The text shown after the file's name.
  std::string Message() const;
};

inline DecodeStatus Refused(Outcome result) { return {result, {}}; }
// A picture whose sides the batch tool does not take (1 to 32767 pixels).
inline DecodeStatus SideRefused() {
  return {Outcome::kSizeNotSupported,
          "picture size not supported (each side 1 to 32767 pixels)"};
}
// A picture, or a decoder's own state, that the memory free now cannot hold.
inline DecodeStatus MemoryRefused() {
  return {Outcome::kSizeNotSupported, "not enough memory to read it now"};
}
inline DecodeStatus Corrupt(std::string reason) {
  return {Outcome::kCorrupt, std::move(reason)};
}

#endif
