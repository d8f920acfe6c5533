#ifndef BATCH_STEREOLAYOUT_H
#define BATCH_STEREOLAYOUT_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

// How the two eyes are put into one picture: as an anaglyph; side by side
// (left | right, for parallel viewing; right | left, for cross-eyed
// viewing); the left above the right; the same two with each eye squeezed
// to half its width or height, so that the whole is the size of one eye
// (what 3-D televisions and projectors take); or interleaved, the left eye
// on the even rows or columns and the right on the odd ones (what passive
// polarised monitors take); or a wiggle, an animation that shows the left
// eye and the right in turn, lined up on the stereo window (what a screen
// shows with no glasses at all).
enum class StereoLayout {
  kAnaglyph,
  kSideBySide,
  kCrossEyed,
  kOverUnder,
  kSideBySideHalf,
  kOverUnderHalf,
  kRows,
  kColumns,
  kWiggle,
};

struct StereoLayoutEntry {
  const char *name; // as given to --layout
  StereoLayout layout;
};

// Every layout, kAnaglyph (the default) first.
std::span<const StereoLayoutEntry> StereoLayouts();
// The layout called `name` exactly; nothing for any other text.
std::optional<StereoLayout> StereoLayoutNamed(std::string_view name);
const char *StereoLayoutName(StereoLayout layout);
// The names as a message lists them: "anaglyph, sbs, ... or columns".
std::string StereoLayoutNames();

#endif
