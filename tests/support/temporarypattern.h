#ifndef TESTS_SUPPORT_TEMPORARYPATTERN_H
#define TESTS_SUPPORT_TEMPORARYPATTERN_H

#include <cstdlib>
#include <string>

// A name for mkdtemp or mkstemp in the temporary directory ($TMPDIR, else
// /tmp): PREFIX.XXXXXX, the X's to be replaced.
inline std::string TemporaryPattern(const char *prefix) {
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
}

#endif
