#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

// Stand-ins for the few operating-system calls the program makes. On this
// platform folders are separated by '/', and the root folder "/" is the
// default folder.

using HMODULE = void *;
using HWND = void *;
using DWORD = unsigned long;

constexpr char kFolderSeparator = '/';
constexpr const char *kRootFolder = "/";

// No module is ever found by name: the result is always the null handle,
// which GetModuleFileNameA takes as the running executable.
HMODULE GetModuleHandleA(const char *moduleName);
// Copies the executable's full path (at most size - 1 characters, always
// terminated); returns the number of characters copied, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char *fileName, DWORD size);

constexpr int SW_SHOWMAXIMIZED = 3;
int ShowWindow(HWND window, int showCommand);

// Opens the help file in a help viewer window at the topic with the context
// number. A name without a folder is looked for in the current folder, then
// beside the executable. A missing file reports nothing.
constexpr unsigned int HELP_CONTEXT = 1;
int WinHelpA(HWND window, const char *helpFile, unsigned int command,
             unsigned long data);

// Current folder: the length of the text copied (0 on failure, or when it
// does not fit in size - 1 characters); and a change, nonzero on success.
DWORD GetCurrentDirectoryA(DWORD size, char *buffer);
int SetCurrentDirectoryA(const char *path);

#endif
