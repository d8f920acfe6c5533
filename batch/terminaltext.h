#ifndef BATCH_TERMINALTEXT_H
#define BATCH_TERMINALTEXT_H

#include <string>

// Whether the user's locale (LC_ALL, LC_CTYPE or LANG) writes UTF-8. The
// program's own locale is left as it was.
bool LocaleIsUtf8();

// The text as a terminal of that codeset shows it: in UTF-8 as it is;
// otherwise with the degree sign written out as " deg".
std::string InCodeset(std::string text, bool utf8);

#endif
