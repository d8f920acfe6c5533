#include "platform/memorygroups.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A limit, and what counts against it, in the files of one group. Version 2
// throttles a group hard above memory.high, so that is a limit too; version
// 1 also limits memory and swap together.
struct Limit {
  const char *limit;
  const char *usage;
  const char *reclaimable; // the key in memory.stat
};

// clang-format off
constexpr Limit kVersion2[] = {
  {"memory.max",                  "memory.current",              "inactive_file"      },
  {"memory.high",                 "memory.current",              "inactive_file"      },
};
constexpr Limit kVersion1[] = {
  {"memory.limit_in_bytes",       "memory.usage_in_bytes",       "total_inactive_file"},
  {"memory.memsw.limit_in_bytes", "memory.memsw.usage_in_bytes", "total_inactive_file"},
};
// clang-format on

// The number in a group's file; "max" is no limit. Nothing when the file is
// missing or holds something else.
std::optional<std::uint64_t> ReadValue(const std::string &path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word))
    return std::nullopt;
  if (word == "max")
    return kNoLimit;
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size())
    return std::nullopt;
  return value;
}

std::uint64_t StatValue(const std::string &path, const std::string &key) {
  std::ifstream in(path);
  std::string name;
  std::uint64_t value = 0;
  while (in >> name >> value) {
    if (name == key)
      return value;
  }
  return 0;
}

std::uint64_t Headroom(const std::string &group, const Limit &limit) {
  const std::optional<std::uint64_t> most = ReadValue(group + limit.limit);
  const std::optional<std::uint64_t> usage = ReadValue(group + limit.usage);
  if (!most || !usage || *most == kNoLimit)
    return kNoLimit;
  const std::uint64_t reclaimable =
      StatValue(group + "memory.stat", limit.reclaimable);
  const std::uint64_t used = *usage > reclaimable ? *usage - reclaimable : 0;
  return *most > used ? *most - used : 0;
}

// The group at `path` in the hierarchy mounted at `top`, and each group
// above it up to the hierarchy's root.
template <std::size_t N>
std::uint64_t LeastHeadroom(const std::string &top, std::string path,
                            const Limit (&limits)[N]) {
  std::uint64_t least = kNoLimit;
  if (path == "/")
    path.clear();
  for (;;) {
    const std::string group = top + path + "/";
    for (const Limit &limit : limits)
      least = std::min(least, Headroom(group, limit));
    if (path.empty())
      return least;
    path.erase(path.rfind('/'));
  }
}

bool HasMemoryController(const std::string &controllers) {
  std::istringstream list(controllers);
  std::string controller;
  while (std::getline(list, controller, ',')) {
    if (controller == "memory")
      return true;
  }
  return false;
}

} // namespace

std::size_t MemoryGroupHeadroom(const std::string &membership,
                                const std::string &root) {
  std::istringstream lines(membership);
  std::string line;
  std::uint64_t least = kNoLimit;
  // Each line is "ID:CONTROLLERS:PATH"; version 2 has ID 0 and no
  // controllers.
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
      continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path.front() != '/')
      continue;
    if (line.compare(0, second + 1, "0::") == 0)
      least = std::min(least, LeastHeadroom(root, path, kVersion2));
    else if (HasMemoryController(controllers))
      least = std::min(
          least, LeastHeadroom(root + "/" + controllers, path, kVersion1));
  }
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(least, std::numeric_limits<std::size_t>::max()));
}
