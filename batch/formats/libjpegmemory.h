#ifndef BATCH_FORMATS_LIBJPEGMEMORY_H
#define BATCH_FORMATS_LIBJPEGMEMORY_H

#include <cstring>

// Whether libjpeg's message is its JERR_OUT_OF_MEMORY: its own memory ran
// out, which is no fault of the file or of the picture. TurboJPEG gives
// only the message, not the code.
inline bool LibjpegOutOfMemory(const char *message) {
  return std::strncmp(message, "Insufficient memory", 19) == 0;
}

#endif
