#ifndef ANAGLYPH_ANAGLYPHMETHOD_H
#define ANAGLYPH_ANAGLYPHMETHOD_H

#include "anaglyph/anaglyphcomposer.h"
#include "anaglyph/glasses.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The ways an anaglyph's channels are taken from the two eyes. kGray and
// kColor are the window's monochrome and coloured anaglyphs.
enum class AnaglyphMethod { kGray, kColor, kHalf, kDubois, kOptimized };

struct AnaglyphMethodEntry {
  const char *name; // as given on the command line
  AnaglyphMethod method;
  // The method's rows for each pair of glasses, in the order of Glasses;
  // null for glasses it is not made for.
  std::array<AnaglyphComposer::RowFunction, 3> rows;
};

// Every method, kGray (the default) first.
std::span<const AnaglyphMethodEntry> AnaglyphMethods();

// The method called `name` exactly ("gray", "color", "half", "dubois",
// "optimized"); nothing for any other text.
std::optional<AnaglyphMethod> AnaglyphMethodNamed(std::string_view name);

const char *AnaglyphMethodName(AnaglyphMethod method);
// The method's rows for the glasses; null where it has none for them.
AnaglyphComposer::RowFunction
RowFunctionFor(AnaglyphMethod method, Glasses glasses = Glasses::kRedCyan);
// Why the method cannot be made for the glasses, as a message says it;
// empty when it can.
std::string WhyNoRows(AnaglyphMethod method, Glasses glasses);

#endif
