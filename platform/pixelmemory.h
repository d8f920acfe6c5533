#ifndef PLATFORM_PIXELMEMORY_H
#define PLATFORM_PIXELMEMORY_H

#include <cstddef>

// Zeroed memory for large pixel stores, taken straight from the system and
// mapped at once on a few threads, which makes a fresh 100-megabyte picture
// cheaper to fill. Null when the memory cannot be had, including when it is
// more than the system has available: a picture that size is refused rather
// than let the system kill the program while it fills the pages.
void *AllocatePixelMemory(std::size_t bytes);

// For a store of AllocatePixelMemory used again for a picture of another
// size that fits in it: of which `usedBytes` are in use now, makes
// `wantedBytes` ready to be written, mapping what is missing at once, or gives
// the pages past them back to the system. False, and the store as it was,
// when the memory for the missing part cannot be had. What the store holds
// afterwards is not defined: the caller is about to draw over it.
bool ResizePixelMemory(void *memory, std::size_t usedBytes,
                       std::size_t wantedBytes);

// Bytes the system can give now without swapping: its available memory, or
// less where the process's memory control group, or a group above it, has
// less left.
std::size_t AvailablePixelMemory();
void ReleasePixelMemory(void *memory, std::size_t bytes);

#endif
