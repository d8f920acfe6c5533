#ifndef BATCH_STEREOPAIRFINDER_H
#define BATCH_STEREOPAIRFINDER_H

#include <string>
#include <vector>

// One NAME of a folder: its left and right picture files, and when it has
// not exactly one of each, why it cannot be made.
struct StereoPair {
  std::string name;
  std::string leftPath;
  std::string rightPath;
  std::string problem;
};

// The NAME_L.tga and NAME_R.tga files of a folder (the letter and the
// extension in any case), grouped by NAME and sorted by it. False when the
// folder cannot be read.
bool FindStereoPairs(const std::string &folder, std::vector<StereoPair> &pairs);

#endif
