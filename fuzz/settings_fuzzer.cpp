// Feeds one settings file, held in memory, to the load's reading of it. The
// remembered folder must be the first line without its line end, cut at 255
// characters, and always terminated.

#include "app/lastdirectory.h"
#include "fuzz/fuzzinput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string ExpectedFolder(const char *text, std::size_t size) {
  const char *lineEnd = std::find(text, text + size, '\n');
  std::string line(text, lineEnd);
  if (lineEnd != text + size && !line.empty() && line.back() == '\r')
    line.pop_back();
  line.resize(std::min(std::strlen(line.c_str()), std::size_t{255}));
  return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  // An empty input may come without a buffer; a stream needs one.
  static char none;
  char *text = size > 0
                   ? const_cast<char *>(reinterpret_cast<const char *>(data))
                   : &none;
  std::FILE *file = fmemopen(text, size, "r");
  Require(file != nullptr);

  std::memset(lastDirectory, 'x', sizeof lastDirectory);
  ReadIniFile(file);
  std::fclose(file);

  Require(std::memchr(lastDirectory, '\0', sizeof lastDirectory) != nullptr);
  Require(lastDirectory == ExpectedFolder(text, size));
  return 0;
}
