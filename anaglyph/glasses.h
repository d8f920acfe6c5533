#ifndef ANAGLYPH_GLASSES_H
#define ANAGLYPH_GLASSES_H

#include <optional>
#include <span>
#include <string_view>

// The pairs of colour filters anaglyphs are made for, the left eye's filter
// named first: red/cyan (red over the left eye), green/magenta (green over
// the left eye, as TrioScopics' glasses) and amber/blue (amber, red and
// green, over the left eye, as ColorCode 3-D's).
enum class Glasses { kRedCyan, kGreenMagenta, kAmberBlue };

struct GlassesEntry {
  const char *name; // as given to --glasses
  Glasses glasses;
};

// Every pair of glasses, kRedCyan (the default) first.
std::span<const GlassesEntry> AllGlasses();
// The glasses called `name` exactly; nothing for any other text.
std::optional<Glasses> GlassesNamed(std::string_view name);
const char *GlassesName(Glasses glasses);

#endif
