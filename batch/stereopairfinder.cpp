#include "batch/stereopairfinder.h"

#include "platform/quotedname.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

struct Sides {
  std::vector<std::string> lefts;
  std::vector<std::string> rights;
  // Entries with a picture's name that are no regular file.
  std::vector<std::string> others;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Listed(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  std::string text;
  for (const std::string &path : paths)
    text += (text.empty() ? "" : ", ") + QuotedName(path);
  return text;
}

} // namespace

bool FindStereoPairs(const std::string &folder,
                     std::vector<StereoPair> &pairs) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::map<std::string, Sides> byName;
  for (fs::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const fs::directory_entry &entry = *it;
    const std::string file = entry.path().filename().string();
    // NAME, "_", the letter, ".tga": at least the six characters after NAME.
    if (file.size() < 6 || file[file.size() - 6] != '_' ||
        !EqualsIgnoringCase(std::string_view(file).substr(file.size() - 4),
                            ".tga"))
      continue;
    const char letter = static_cast<char>(
        std::toupper(static_cast<unsigned char>(file[file.size() - 5])));
    if (letter != 'L' && letter != 'R')
      continue;
    Sides &sides = byName[file.substr(0, file.size() - 6)];
    // A folder, pipe or dangling link under a picture's name is named as
    // what it is, not taken for a missing picture.
    std::error_code typeError;
    if (!entry.is_regular_file(typeError))
      sides.others.push_back(entry.path().string());
    else
      (letter == 'L' ? sides.lefts : sides.rights)
          .push_back(entry.path().string());
  }

  if (error)
    return false;

  for (const auto &[name, sides] : byName) {
    StereoPair pair{name, {}, {}, {}};
    if (!sides.others.empty())
      pair.problem = Listed(sides.others) + ": not a regular file";
    else if (sides.lefts.size() > 1)
      pair.problem = "more than one left picture: " + Listed(sides.lefts);
    else if (sides.rights.size() > 1)
      pair.problem = "more than one right picture: " + Listed(sides.rights);
    else if (sides.rights.empty())
      pair.problem = QuotedName(sides.lefts[0]) + ": no right picture " +
                     QuotedName(name + "_R.tga");
    else if (sides.lefts.empty())
      pair.problem = QuotedName(sides.rights[0]) + ": no left picture " +
                     QuotedName(name + "_L.tga");
    else {
      pair.leftPath = sides.lefts[0];
      pair.rightPath = sides.rights[0];
    }
    pairs.push_back(std::move(pair));
  }
  return true;
}
