#ifndef PLATFORM_TEMPORARYFILES_H
#define PLATFORM_TEMPORARYFILES_H

#include <csignal>
#include <initializer_list>

// The process's list of temporary files being written, so that a signal that
// ends the process can remove them first. Any thread may make, rename and
// remove them. Each of these steps and the list's change go together: a
// signal finds the file listed for as long as it is under its temporary
// name, and once one has begun to end the process, no thread makes, renames
// or removes one any more (it waits for the end instead).

// Makes the file `name` in the open folder `folderDescriptor`, as
// openat(folderDescriptor, name, flags | O_CREAT | O_EXCL, mode) does, and
// lists it. The folder must stay open until the file is renamed or removed.
// Gives the descriptor and sets `ticket` for the calls below; or -1, with
// errno set (EMFILE when the list is full, as nothing is made that a signal
// could not remove), and `ticket` -1.
int CreateTemporaryFile(int folderDescriptor, const char *name, int flags,
                        unsigned mode, int &ticket);
// Renames the listed file to `target` in its folder and takes it off the
// list; `ticket` is then -1. False, with errno set, when the rename failed:
// the file is then still listed.
bool RenameTemporaryFile(int &ticket, const char *target);
// Removes the listed file and takes it off the list; `ticket` is then -1.
// Does nothing for -1.
void RemoveTemporaryFile(int &ticket);

// Makes each of these signals remove every listed file and then end the
// process as the signal itself would have (a shell then reports 128 + the
// signal's number). A signal the process ignores stays ignored. False when a
// handler could not be installed.
bool RemoveTemporaryFilesOnSignals(std::initializer_list<int> signals);
// Makes the process's exit (from a library that gives up, say) remove every
// listed file; a thread that goes on saving meanwhile waits for the end.
// False when that cannot be arranged.
bool RemoveTemporaryFilesAtExit();
// The signals that RemoveTemporaryFilesOnSignals handles now.
sigset_t SignalsRemovingTemporaryFiles();

#endif
