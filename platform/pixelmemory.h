#ifndef PLATFORM_PIXELMEMORY_H
#define PLATFORM_PIXELMEMORY_H

#include <cstddef>

// Zeroed memory for large pixel stores, taken straight from the system and
// mapped at once, which makes a fresh 100-megabyte picture cheaper to fill.
// Null when the memory cannot be had.
void *AllocatePixelMemory(std::size_t bytes);
void ReleasePixelMemory(void *memory, std::size_t bytes);

#endif
