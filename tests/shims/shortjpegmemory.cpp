// Preloaded into a program under test: libjpeg's memory manager gets no
// memory, as when the memory free runs out while a JPEG file is written.

#include <cstddef>

extern "C" void *jpeg_get_small(void *, std::size_t) { return nullptr; }
extern "C" void *jpeg_get_large(void *, std::size_t) { return nullptr; }
