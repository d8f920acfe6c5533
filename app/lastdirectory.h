#ifndef APP_LASTDIRECTORY_H
#define APP_LASTDIRECTORY_H

#include <cstdio>

// File names and folders are held in buffers of this many characters, the
// last one the terminating zero.
constexpr int kFileNameSize = 256;

// The folder of the last accepted file dialog; the settings file keeps it on
// its first line.
extern char lastDirectory[kFileNameSize];

// What the settings file's load takes from an open file: its first line,
// without its line end and cut at 255 characters, into lastDirectory.
// Nothing else is read or changed.
void ReadIniFile(std::FILE *file);

#endif
