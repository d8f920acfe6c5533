#ifndef PLATFORM_QUOTEDNAME_H
#define PLATFORM_QUOTEDNAME_H

#include <string>
#include <string_view>

// A file name fit to print on a terminal. A name without control characters
// is given as it is. One with them (bytes below 0x20 and 0x7F, the C1
// controls U+0080 to U+009F, and bytes that are not UTF-8, which a terminal
// may take as C1 controls) is quoted for a POSIX shell the way
// `ls --quoting-style=shell-escape` does: 'a'$'\033''b'. Then no escape
// sequence in it reaches the terminal, and the text pasted into a shell
// names the file again.
std::string QuotedName(std::string_view name);

#endif
