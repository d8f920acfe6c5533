/*
 * Translates between glasses and their command-line names through one table, so the lookups both
 * ways and the full list agree.
 */
#include "anaglyph/glasses.h"

namespace {

// clang-format off
constexpr GlassesEntry kGlasses[] = {
    {"red-cyan",      Glasses::kRedCyan},
    {"green-magenta", Glasses::kGreenMagenta},
    {"amber-blue",    Glasses::kAmberBlue},
};
// clang-format on

} // namespace

std::span<const GlassesEntry> AllGlasses() { return kGlasses; }

std::optional<Glasses> GlassesNamed(std::string_view name) {
  for (const GlassesEntry &entry : kGlasses)
    if (name == entry.name)
      return entry.glasses;
  return std::nullopt;
}

const char *GlassesName(Glasses glasses) {
  for (const GlassesEntry &entry : kGlasses)
    if (entry.glasses == glasses)
      return entry.name;
  // Only a value outside the table gets here; it is given the first name, red-cyan, never null.
  return kGlasses[0].name;
}
