/*
 * Sorts a folder's entries into stereo pictures by file name and file type; no picture is opened.
 * RoleOf splits each name into a NAME and a side, FindStereoPairs files the path under that NAME
 * in a map, and once the whole folder is read a second pass turns each NAME into one StereoPair.
 * That pair carries either the paths to read or a problem text, not both.
 */
#include "batch/stereopairfinder.h"

#include "platform/quotedname.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// The paths found under one NAME. They are lists so that duplicates, such as a_L.jpg beside
// a_L.png, are all kept and can be named in the problem text.
struct Sides {
  std::vector<std::string> lefts;
  std::vector<std::string> rights;
  std::vector<std::string> stereos;
  // Entries with a picture's name that are no regular file.
  std::vector<std::string> others;
};

// clang-format off
constexpr const char *kEyeExtensions[]    = {".tga", ".jpg", ".jpeg", ".png"};
constexpr const char *kStereoExtensions[] = {".mpo", ".jps"};
// clang-format on

// What a file's name makes it: its NAME and its side.
enum class Role { kNone, kLeft, kRight, kStereo };

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Writes `length` only on a match. A file that is nothing but an extension, such as .mpo, does not
// match.
bool EndsWithOneOf(std::string_view file, const char *const *extensions,
                   std::size_t count, std::size_t &length) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view extension = extensions[i];
    if (file.size() > extension.size() &&
        EqualsIgnoringCase(file.substr(file.size() - extension.size()),
                           extension)) {
      length = extension.size();
      return true;
    }
  }
  return false;
}

// NAME_L.EXT and NAME_R.EXT are the eyes, NAME.mpo and NAME.jps stereo
// files; NAME is what comes before.
Role RoleOf(const std::string &file, std::string &name) {
  std::size_t extension = 0;
  if (EndsWithOneOf(file, kStereoExtensions, std::size(kStereoExtensions),
                    extension)) {
    name = file.substr(0, file.size() - extension);
    return Role::kStereo;
  }
  if (!EndsWithOneOf(file, kEyeExtensions, std::size(kEyeExtensions),
                     extension))
    return Role::kNone;
  // Rose_l.JPG has 10 characters, so `stem` is 6, file[4] is the underscore, file[5] the letter,
  // and NAME is Rose. The size test keeps both indexes in range for names as short as x.png.
  const std::size_t stem = file.size() - extension;
  if (stem < 2 || file[stem - 2] != '_')
    return Role::kNone;
  const char letter = static_cast<char>(
      std::toupper(static_cast<unsigned char>(file[stem - 1])));
  if (letter != 'L' && letter != 'R')
    return Role::kNone;
  name = file.substr(0, stem - 2);
  return letter == 'L' ? Role::kLeft : Role::kRight;
}

// The extension of a path, its dot included, as the file has it.
std::string ExtensionOf(const std::string &path) {
  // Only for paths that RoleOf gave a side: they end in a known extension, so the dot is found.
  return path.substr(path.rfind('.'));
}

std::string Listed(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  std::string text;
  for (const std::string &path : paths)
    text += (text.empty() ? "" : ", ") + QuotedName(path);
  return text;
}

} // namespace

// Pairs are appended to what `pairs` already holds. When reading fails midway `pairs` is
// untouched, but `skipped` may have gained entries, still unsorted.
bool FindStereoPairs(const std::string &folder, std::vector<StereoPair> &pairs,
                     std::vector<SkippedEntry> *skipped) {
  namespace fs = std::filesystem;
  // The map's order becomes the order of the pairs. NAME is compared byte for byte, so Rose_L.jpg
  // and rose_R.jpg are two incomplete pictures, not a pair.
  std::map<std::string, Sides> byName;
  // Read with the system's calls: std::filesystem's directory iterator ends
  // the program when an allocation fails inside it.
  const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()),
                                                 closedir);
  if (!dir)
    return false;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared each time round because the calls made for the entry before may have set it.
    errno = 0;
    const dirent *entry = readdir(dir.get());
    if (!entry)
      break;
    const std::string file = entry->d_name;
    if (file == "." || file == "..")
      continue;
    const std::string path = (fs::path(folder) / file).string();
    struct stat info;
    const bool found = stat(path.c_str(), &info) == 0;
    std::string name;
    const Role role = RoleOf(file, name);
    if (role == Role::kNone) {
      if (skipped)
        skipped->push_back({path, found && S_ISDIR(info.st_mode)});
      continue;
    }
    Sides &sides = byName[name];
    // A folder, pipe or dangling link under a picture's name is named as
    // what it is, not taken for a missing picture.
    if (!found || !S_ISREG(info.st_mode))
      sides.others.push_back(path);
    else
      (role == Role::kLeft    ? sides.lefts
       : role == Role::kRight ? sides.rights
                              : sides.stereos)
          .push_back(path);
  }
  if (errno != 0)
    return false;
  if (skipped)
    std::sort(skipped->begin(), skipped->end(),
              [](const SkippedEntry &a, const SkippedEntry &b) {
                return a.path < b.path;
              });

  for (const auto &[name, sides] : byName) {
    StereoPair pair{name, {}, {}, {}, {}};
    // The order of these tests matters. Once one eye is found to be missing, irregular entries,
    // stereo files and duplicates are already ruled out, so the other eye has exactly one file and
    // index 0 exists.
    if (!sides.others.empty())
      pair.problem = Listed(sides.others) + ": not a regular file";
    else if (!sides.stereos.empty()) {
      if (sides.stereos.size() > 1 || !sides.lefts.empty() ||
          !sides.rights.empty()) {
        std::vector<std::string> all = sides.stereos;
        all.insert(all.end(), sides.lefts.begin(), sides.lefts.end());
        all.insert(all.end(), sides.rights.begin(), sides.rights.end());
        pair.problem = "more than one stereo picture: " + Listed(all);
      } else {
        pair.stereoPath = sides.stereos[0];
      }
    } else if (sides.lefts.size() > 1)
      pair.problem = "more than one left picture: " + Listed(sides.lefts);
    else if (sides.rights.size() > 1)
      pair.problem = "more than one right picture: " + Listed(sides.rights);
    else if (sides.rights.empty())
      pair.problem = QuotedName(sides.lefts[0]) + ": no right picture " +
                     QuotedName(name + "_R" + ExtensionOf(sides.lefts[0]));
    else if (sides.lefts.empty())
      pair.problem = QuotedName(sides.rights[0]) + ": no left picture " +
                     QuotedName(name + "_L" + ExtensionOf(sides.rights[0]));
    else {
      // The extensions of the two eyes are not compared: a_L.jpg goes with a_R.png.
      pair.leftPath = sides.lefts[0];
      pair.rightPath = sides.rights[0];
    }
    pairs.push_back(std::move(pair));
  }
  return true;
}

const char *StereoPairPatterns() {
  return "NAME_L.EXT and NAME_R.EXT (EXT tga, jpg, jpeg or png), NAME.mpo or "
         "NAME.jps";
}
