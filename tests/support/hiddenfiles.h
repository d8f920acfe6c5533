#ifndef TESTS_SUPPORT_HIDDENFILES_H
#define TESTS_SUPPORT_HIDDENFILES_H

#include <filesystem>
#include <string>

// The files and folders anywhere below `folder` whose names are hidden, as
// the temporary files of a write are, each path from `folder` on followed by
// a space; empty when there are none.
inline std::string HiddenFiles(const std::string &folder) {
  std::string hidden;
  for (const auto &entry :
       std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string()[0] == '.')
      hidden += entry.path().lexically_relative(folder).string() + " ";
  return hidden;
}

#endif
