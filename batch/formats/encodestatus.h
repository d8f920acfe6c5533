#ifndef BATCH_FORMATS_ENCODESTATUS_H
#define BATCH_FORMATS_ENCODESTATUS_H

#include <string>

// What writing a picture came to: the encoder's reason when it failed, that
// the sink refused the bytes (a full disk, say), or that the memory free now
// was too short for the encoder.
struct EncodeStatus {
  bool ok = true;
  bool sinkFailed = false;
  std::string reason;
  bool shortOfMemory = false;
};

inline EncodeStatus SinkFailed() { return {false, true, "writing failed"}; }
inline EncodeStatus EncoderFailed(std::string reason) {
  return {false, false, std::move(reason)};
}
// No words of its own: making them could need the memory that is short.
inline EncodeStatus MemoryShort() { return {false, false, {}, true}; }

#endif
