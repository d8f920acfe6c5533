#ifndef BATCH_FILECHECKS_H
#define BATCH_FILECHECKS_H

#include <string>

// What the batch tool says of a file it cannot use, where the window's
// notices name only the failure.

// Why `path` cannot be read as a picture: it does not exist, is a link to
// nothing, is not a regular file, or cannot be opened (with the system's
// reason).
std::string WhyNotReadable(const std::string &path);

// Empty when `path` may be tried as an anaglyph file; otherwise why not: a
// name too long, or an existing file that is not a regular one.
std::string WhyNotWritable(const std::string &path);

// Both name one existing file (through links too).
bool SameFile(const std::string &a, const std::string &b);

#endif
