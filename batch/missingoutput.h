#ifndef BATCH_MISSINGOUTPUT_H
#define BATCH_MISSINGOUTPUT_H

#include <string>
#include <vector>

// When the first of `paths` is a plain picture, one eye only, and the
// second an existing picture too, the user gave two eyes and forgot a file
// to write, which the second would otherwise be taken for: what to say of
// it. `written` names what is missing (OUT, RIGHT-OUT). Empty otherwise, and
// when either cannot be read: the run then says why.
std::string MissingOutput(const std::vector<std::string> &paths,
                          const char *written);

#endif
