/*
 * Compares the eyes with each other first, then each with an empty profile.
 */
#include "batch/formats/colourplan.h"

ColourPlan PlanColours(const ColourProfile &left, const ColourProfile &right,
                       bool srgbOnly) {
  if (!srgbOnly && SameColours(left, right))
    return {};
  return {!SameColours(left, {}), !SameColours(right, {})};
}
