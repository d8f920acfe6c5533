#include "anaglyph/anaglyphmethod.h"

#include "anaglyph/anaglyphrow.h"
#include "anaglyph/methodrows.h"

#include <algorithm>
#include <iterator>

namespace {

// clang-format off
constexpr AnaglyphMethodEntry kMethods[] = {
    {"gray",      AnaglyphMethod::kGray,      ComposeMonochromeRow},
    {"color",     AnaglyphMethod::kColor,     ComposeColoredRow},
    {"half",      AnaglyphMethod::kHalf,      ComposeHalfColorRow},
    {"dubois",    AnaglyphMethod::kDubois,    ComposeDuboisRow},
    {"optimized", AnaglyphMethod::kOptimized, ComposeOptimizedRow},
};
// clang-format on

const AnaglyphMethodEntry &EntryFor(AnaglyphMethod method) {
  const auto *found = std::find_if(
      std::begin(kMethods), std::end(kMethods),
      [method](const auto &entry) { return entry.method == method; });
  return found != std::end(kMethods) ? *found : kMethods[0];
}

} // namespace

std::span<const AnaglyphMethodEntry> AnaglyphMethods() { return kMethods; }

std::optional<AnaglyphMethod> AnaglyphMethodNamed(std::string_view name) {
  for (const AnaglyphMethodEntry &entry : kMethods)
    if (name == entry.name)
      return entry.method;
  return std::nullopt;
}

const char *AnaglyphMethodName(AnaglyphMethod method) {
  return EntryFor(method).name;
}

AnaglyphComposer::RowFunction RowFunctionFor(AnaglyphMethod method) {
  return EntryFor(method).composeRow;
}
