#ifndef TESTS_ALIGN_ALOEPAIR_H
#define TESTS_ALIGN_ALOEPAIR_H

#include "tests/align/stereoeye.h"

#include <map>
#include <string>
#include <utility>

// The real stereo pair of the aloe, read once: "shared" the one with the
// shared data, "samples" the smaller one in the checkout. Empty eyes when
// it cannot be read.
inline const std::pair<StereoEye, StereoEye> &
AloePair(const std::string &name) {
  static std::map<std::string, std::pair<StereoEye, StereoEye>> pairs;
  auto found = pairs.find(name);
  if (found == pairs.end()) {
    const std::string folder = name == "shared"
                                   ? std::string(LUMIVEX_DATA_DIR)
                                   : std::string(LUMIVEX_SOURCE_DIR "/samples");
    found = pairs
                .emplace(name, std::pair{ReadTgaEye(folder + "/aloe_L.tga"),
                                         ReadTgaEye(folder + "/aloe_R.tga")})
                .first;
  }
  return found->second;
}

#endif
