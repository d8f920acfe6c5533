#ifndef BATCH_FORMATS_COLOURPLAN_H
#define BATCH_FORMATS_COLOURPLAN_H

#include "batch/formats/colourprofile.h"

// Which eyes of a pair are converted to sRGB before they are made one
// picture, from their colour profiles (an empty one is sRGB): none when
// both eyes show colours alike, and otherwise every eye whose profile is not
// sRGB. With `srgbOnly` (an anaglyph method whose matrices assume sRGB
// primaries), every such eye whatever the other's.
struct ColourPlan {
  bool convertLeft = false;
  bool convertRight = false;
};

ColourPlan PlanColours(const ColourProfile &left, const ColourProfile &right,
                       bool srgbOnly);

#endif
