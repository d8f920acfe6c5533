/*
 * Picks the words for an outcome: the notice, the reason or both, with a fallback where neither
 * exists.
 */
#include "batch/formats/decodestatus.h"

std::string DecodeStatus::Message() const {
  switch (result) {
  case Outcome::kCorrupt:
    return std::string(InfoOf(result).notice) + ": " + reason;
  case Outcome::kSizeNotSupported:
    if (!reason.empty())
      return reason;
    break;
  default:
    break;
  }
  const char *notice = InfoOf(result).notice;
  return notice ? notice : "cannot be opened";
}
