#ifndef PLATFORM_TEMPORARYFILES_H
#define PLATFORM_TEMPORARYFILES_H

#include <initializer_list>

// The process's list of temporary files being written, so that a signal that
// ends the process can remove them first. Any thread may add and remove.

// Adds the file `name` in the open folder `folderDescriptor`, which must stay
// open until the file is removed from the list. Gives the ticket for
// ForgetTemporaryFile, or -1 when the list is full (the file is then not
// removed by a signal).
int RememberTemporaryFile(int folderDescriptor, const char *name);
// Takes the file off the list; call it after the file was renamed or removed.
void ForgetTemporaryFile(int ticket);

// Makes each of these signals remove every listed file and then end the
// process as the signal itself would have (a shell then reports 128 + the
// signal's number). A signal the process ignores stays ignored. False when a
// handler could not be installed.
bool RemoveTemporaryFilesOnSignals(std::initializer_list<int> signals);

#endif
