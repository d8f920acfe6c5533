#ifndef VIEW_VIEWMODE_H
#define VIEW_VIEWMODE_H

#include <cstdint>

// Which picture the pane shows, and which one a load fills.
enum ViewMode : std::int32_t {
  kViewLeft = 0,
  kViewRight = 1,
  kViewAnaglyph = 2,
};

#endif
