/*
 * Turns the result of reading a picture into words for the user, where kCorrupt alone adds the
 * decoder's own reason to a fixed text.
 */
#include "batch/decodestatus.h"

#include "app/noticetexts.h"

std::string DecodeStatus::Message() const {
  switch (result) {
  case DecodeResult::kOk:
    return "ok";
  case DecodeResult::kCannotOpen:
    return "cannot be opened";
  case DecodeResult::kUnknownFormat:
    return "not a TGA, JPEG, PNG or MPO picture";
  case DecodeResult::kCorrupt:
    return "cannot be decoded: " + reason;
  case DecodeResult::kOnePicture:
    return "holds one picture, not a stereo pair";
  case DecodeResult::kCmyk:
    return "a CMYK JPEG, only RGB and grey pictures can be read";
  case DecodeResult::kSizeNotSupported:
    return "picture size not supported (each side 1 to 32767 pixels, within "
           "the free memory)";
  case DecodeResult::kTgaNotTrueColor:
    return kNoticeNotTrueColor;
  case DecodeResult::kTgaNot24Bit:
    return kNoticeNot24Bit;
  }
  // The switch has no default label, so a compiler can warn of a result without a text; only a
  // value outside the enumeration gets here.
  return "unknown result";
}
