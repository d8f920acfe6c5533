/*
 * Finds out whether the user's locale writes UTF-8 and spells out degree signs for terminals where
 * it does not.
 */
#include "batch/terminaltext.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string_view>

bool LocaleIsUtf8() {
  const char *current = std::setlocale(LC_CTYPE, nullptr);
  // Copied because the next setlocale call may overwrite the string that `current` points to.
  const std::string before = current ? current : "C";
  if (!std::setlocale(LC_CTYPE, ""))
    return false;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

std::string InCodeset(std::string text, bool utf8) {
  constexpr std::string_view kDegree = "\xC2\xB0";
  if (utf8)
    return text;
  for (std::size_t at = text.find(kDegree); at != std::string::npos;
       at = text.find(kDegree, at))
    text.replace(at, kDegree.size(), " deg");
  return text;
}
