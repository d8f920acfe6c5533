#ifndef ANAGLYPH_ANAGLYPHMETHOD_H
#define ANAGLYPH_ANAGLYPHMETHOD_H

#include "anaglyph/anaglyphcomposer.h"

#include <optional>
#include <span>
#include <string_view>

// The ways an anaglyph's channels are taken from the two eyes. kGray and
// kColor are the window's monochrome and coloured anaglyphs.
enum class AnaglyphMethod { kGray, kColor, kHalf, kDubois, kOptimized };

struct AnaglyphMethodEntry {
  const char *name; // as given on the command line
  AnaglyphMethod method;
  AnaglyphComposer::RowFunction composeRow;
};

// Every method, kGray (the default) first.
std::span<const AnaglyphMethodEntry> AnaglyphMethods();

// The method called `name` exactly ("gray", "color", "half", "dubois",
// "optimized"); nothing for any other text.
std::optional<AnaglyphMethod> AnaglyphMethodNamed(std::string_view name);

const char *AnaglyphMethodName(AnaglyphMethod method);
AnaglyphComposer::RowFunction RowFunctionFor(AnaglyphMethod method);

#endif
