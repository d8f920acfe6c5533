#ifndef APP_INIFILE_H
#define APP_INIFILE_H

#include <climits>

class vWindow;

// The settings file "Tandem.ini" beside the executable: its first line is the
// folder of the last file chosen. Load (save 0) makes that folder current, or
// writes a new file when there is none; save (1) rewrites the file. Problems
// are told in notices over parent and never stop the program.
void IniFile(vWindow *parent, int save);

// The settings file's full path, worked out by the load; empty when the
// executable's path could not be had whole.
extern char iniPath[PATH_MAX];

#endif
