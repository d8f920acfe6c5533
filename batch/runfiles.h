#ifndef BATCH_RUNFILES_H
#define BATCH_RUNFILES_H

#include "batch/anaglyphmaker.h"
#include "batch/stereopairfinder.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The pictures a folder run reads and the files it writes, known by their
// device and inode, so that no anaglyph is written into a picture of the
// run, or into another of its anaglyphs, under another name: a hard link,
// or a link followed to it. A save would write such a file in place.
class RunFiles {
public:
  // The files as they are now; `outputs` holds the output of each pair.
  RunFiles(const std::vector<StereoPair> &pairs,
           const std::vector<std::string> &outputs);

  // kOk when pair `index` may write its output now; else its refusal.
  PairOutcome Refusal(std::size_t index) const;

private:
  using Identity = std::pair<unsigned long long, unsigned long long>;
  // What the name leads to, through links, if anything.
  static std::optional<Identity> IdentityOf(const std::string &path);

  std::vector<std::string> outputs;
  std::map<Identity, std::string> inputs;
  // The outputs that exist, by what they are; an output named more than
  // once is one file shared.
  std::multimap<Identity, std::size_t> existing;
};

#endif
