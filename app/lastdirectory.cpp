#include "app/lastdirectory.h"

#include <string>

char lastDirectory[kFileNameSize];

// A carriage return before the line feed (a file written on another system)
// is part of the line end. One character more than is kept is read, to tell
// such a carriage return from a 256th character; nothing after it.
void ReadIniFile(std::FILE *file) {
  std::string line;
  int c = EOF;
  while (line.size() < sizeof lastDirectory && (c = std::fgetc(file)) != EOF &&
         c != '\n')
    line += static_cast<char>(c);
  if (c == '\n' && !line.empty() && line.back() == '\r')
    line.pop_back();
  std::snprintf(lastDirectory, sizeof lastDirectory, "%.255s", line.c_str());
}
