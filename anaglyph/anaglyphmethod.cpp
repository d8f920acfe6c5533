/*
 * Keeps one table that ties each anaglyph method to its command-line name and its row functions
 * per pair of glasses. The lookups by name, by method and by glasses all read it, so a new method
 * needs only its enumerator and an entry here.
 */
#include "anaglyph/anaglyphmethod.h"

#include "anaglyph/anaglyphrow.h"
#include "anaglyph/methodrows.h"

#include <algorithm>
#include <iterator>

namespace {

// clang-format off
constexpr AnaglyphMethodEntry kMethods[] = {
    {"gray",      AnaglyphMethod::kGray,
     {ComposeMonochromeRow, ComposeGreenMagentaGrayRow, ComposeAmberBlueGrayRow}},
    {"color",     AnaglyphMethod::kColor,
     {ComposeColoredRow, ComposeGreenMagentaColorRow, ComposeAmberBlueColorRow}},
    {"half",      AnaglyphMethod::kHalf,
     {ComposeHalfColorRow, ComposeGreenMagentaHalfRow, ComposeAmberBlueHalfRow}},
    {"dubois",    AnaglyphMethod::kDubois,
     {ComposeDuboisRow, ComposeGreenMagentaDuboisRow, ComposeAmberBlueDuboisRow}},
    {"optimized", AnaglyphMethod::kOptimized,
     {ComposeOptimizedRow, nullptr, nullptr}},
};
// clang-format on

const AnaglyphMethodEntry &EntryFor(AnaglyphMethod method) {
  const auto *found = std::find_if(
      std::begin(kMethods), std::end(kMethods),
      [method](const auto &entry) { return entry.method == method; });
  // A method absent from the table falls back to the first entry, gray, so callers always get a
  // valid entry.
  return found != std::end(kMethods) ? *found : kMethods[0];
}

} // namespace

std::span<const AnaglyphMethodEntry> AnaglyphMethods() { return kMethods; }

std::optional<AnaglyphMethod> AnaglyphMethodNamed(std::string_view name) {
  // The whole name must match, case included: "Gray" finds nothing.
  for (const AnaglyphMethodEntry &entry : kMethods)
    if (name == entry.name)
      return entry.method;
  return std::nullopt;
}

const char *AnaglyphMethodName(AnaglyphMethod method) {
  return EntryFor(method).name;
}

AnaglyphComposer::RowFunction RowFunctionFor(AnaglyphMethod method,
                                             Glasses glasses) {
  // The enumerator's value is the index, so the order of Glasses and of each entry's rows must
  // stay the same.
  return EntryFor(method).rows[static_cast<std::size_t>(glasses)];
}

std::string WhyNoRows(AnaglyphMethod method, Glasses glasses) {
  if (RowFunctionFor(method, glasses))
    return {};
  std::string made;
  // Collects the names of the glasses the method does have rows for, separated by commas; for
  // "optimized" only its first column counts.
  for (const GlassesEntry &entry : AllGlasses())
    if (RowFunctionFor(method, entry.glasses))
      made += std::string(made.empty() ? "" : ", ") + entry.name;
  return std::string("--method ") + AnaglyphMethodName(method) +
         " is made for " + made + " glasses only, not for --glasses " +
         GlassesName(glasses);
}
