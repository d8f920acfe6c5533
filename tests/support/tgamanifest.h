#ifndef TESTS_SUPPORT_TGAMANIFEST_H
#define TESTS_SUPPORT_TGAMANIFEST_H

#include <fstream>
#include <string>
#include <vector>

// The shared suite of TGA files written by other programs, and what its
// MANIFEST.txt says the window must do with each.

inline const std::string &TgaSuiteFolder() {
  static const std::string folder =
      std::string(LUMIVEX_DATA_DIR) + "/tga-suite/";
  return folder;
}

struct TgaSuiteEntry {
  // From the suite's folder.
  std::string path;
  std::string header;
  std::string verdict;
};

inline std::vector<TgaSuiteEntry> ReadTgaManifest() {
  std::ifstream in(TgaSuiteFolder() + "MANIFEST.txt");
  std::vector<TgaSuiteEntry> entries;
  std::string line, unindented;
  const auto field = [&line](const char *name) {
    const std::string prefix = std::string("  ") + name + ":";
    if (line.rfind(prefix, 0) != 0)
      return std::string();
    const std::size_t start = line.find_first_not_of(' ', prefix.size());
    return start == std::string::npos ? std::string() : line.substr(start);
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ')
      unindented = line;
    else if (!field("source").empty())
      entries.push_back({unindented, "", ""});
    else if (!entries.empty() && !field("header").empty())
      entries.back().header = field("header");
    else if (!entries.empty() && !field("verdict").empty())
      entries.back().verdict = field("verdict");
  }
  return entries;
}

// The load's result code the verdict asks for: 0 to accept. A zero or
// oversized side is ours to judge; the window refuses it (code 4).
inline int TgaVerdictCode(const std::string &verdict) {
  if (verdict.rfind("ACCEPT-EDGE", 0) == 0)
    return 4;
  if (verdict.rfind("ACCEPT", 0) == 0)
    return 0;
  const std::size_t code = verdict.find("(code ");
  return code == std::string::npos ? -1 : std::stoi(verdict.substr(code + 6));
}

#endif
