#ifndef BATCH_CROPRECT_H
#define BATCH_CROPRECT_H

// A rectangle of a picture, in pixels from its top-left corner.
struct CropRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const CropRect &) const = default;
};

#endif
