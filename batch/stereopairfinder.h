#ifndef BATCH_STEREOPAIRFINDER_H
#define BATCH_STEREOPAIRFINDER_H

#include <string>
#include <vector>

// One NAME of a folder: its left and right picture files or its one stereo
// file, and when it has not exactly one of these, why it cannot be made.
struct StereoPair {
  std::string name;
  std::string leftPath;
  std::string rightPath;
  std::string stereoPath;
  std::string problem;
};

// An entry of the folder that is not named as a stereo picture.
struct SkippedEntry {
  std::string path;
  bool folder = false;
};

// The stereo pictures of a folder, grouped by NAME and sorted by it: the
// eyes NAME_L.EXT and NAME_R.EXT (EXT tga, jpg, jpeg or png) and the stereo
// files NAME.mpo and NAME.jps, the letters and the extensions in any case.
// Every other entry is passed over, and given in `skipped`, sorted, when it
// is asked for. False when the folder cannot be read.
bool FindStereoPairs(const std::string &folder, std::vector<StereoPair> &pairs,
                     std::vector<SkippedEntry> *skipped = nullptr);

// What FindStereoPairs looks for, for a message that it found nothing.
const char *StereoPairPatterns();

#endif
