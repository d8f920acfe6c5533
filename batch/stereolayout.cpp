/*
 * One table pairs each layout with its name, and the lookups in both directions and the list of
 * names all walk it, so a new row reaches them all.
 */
#include "batch/stereolayout.h"

namespace {

// clang-format off
constexpr StereoLayoutEntry kLayouts[] = {
    {"anaglyph",        StereoLayout::kAnaglyph},
    {"sbs",             StereoLayout::kSideBySide},
    {"cross",           StereoLayout::kCrossEyed},
    {"over-under",      StereoLayout::kOverUnder},
    {"sbs-half",        StereoLayout::kSideBySideHalf},
    {"over-under-half", StereoLayout::kOverUnderHalf},
    {"rows",            StereoLayout::kRows},
    {"columns",         StereoLayout::kColumns},
    {"wiggle",          StereoLayout::kWiggle},
};
// clang-format on

} // namespace

std::span<const StereoLayoutEntry> StereoLayouts() { return kLayouts; }

// The whole name must match, in the same case; "SBS" gives nullopt.
std::optional<StereoLayout> StereoLayoutNamed(std::string_view name) {
  for (const StereoLayoutEntry &entry : kLayouts)
    if (name == entry.name)
      return entry.layout;
  return std::nullopt;
}

const char *StereoLayoutName(StereoLayout layout) {
  for (const StereoLayoutEntry &entry : kLayouts)
    if (entry.layout == layout)
      return entry.name;
  // Reached only for a value that has no row, which then goes by the first name, "anaglyph".
  return kLayouts[0].name;
}

std::string StereoLayoutNames() {
  std::string names;
  const std::size_t count = std::size(kLayouts);
  // The separator goes before each name, none before the first, so the list ends in "columns or
  // wiggle".
  for (std::size_t i = 0; i < count; ++i)
    names += std::string(i == 0           ? ""
                         : i + 1 == count ? " or "
                                          : ", ") +
             kLayouts[i].name;
  return names;
}
