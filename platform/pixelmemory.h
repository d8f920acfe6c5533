#ifndef PLATFORM_PIXELMEMORY_H
#define PLATFORM_PIXELMEMORY_H

#include <cstddef>

// Zeroed memory for large pixel stores, taken straight from the system and
// mapped at once, which makes a fresh 100-megabyte picture cheaper to fill.
// Null when the memory cannot be had, including when it is more than the
// system has available: a picture that size is refused rather than let the
// system kill the program while it fills the pages.
void *AllocatePixelMemory(std::size_t bytes);

// Bytes the system can give now without swapping: its available memory, or
// less where the process's memory control group, or a group above it, has
// less left.
std::size_t AvailablePixelMemory();
void ReleasePixelMemory(void *memory, std::size_t bytes);

#endif
