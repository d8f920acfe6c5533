#ifndef PLATFORM_REGULARFILE_H
#define PLATFORM_REGULARFILE_H

// Opens `path` for reading when it is a regular file (a link to one counts)
// and returns its descriptor; -1 when it cannot be opened or is a folder, a
// named pipe, a device or a socket. Never waits for a writer to appear.
int OpenRegularFile(const char *path);

#endif
