#ifndef BATCH_FORMATS_ENCODESTATUS_H
#define BATCH_FORMATS_ENCODESTATUS_H

#include <string>

// What writing a picture came to: the encoder's reason when it failed, or
// that the sink refused the bytes (a full disk, say).
struct EncodeStatus {
  bool ok = true;
  bool sinkFailed = false;
  std::string reason;
};

inline EncodeStatus SinkFailed() { return {false, true, "writing failed"}; }
inline EncodeStatus EncoderFailed(std::string reason) {
  return {false, false, std::move(reason)};
}

#endif
