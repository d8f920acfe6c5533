/*
 * Adapts a decoded picture to EyeRows by taking it over and answering every row request from it,
 * so the caller's scratch buffer stays unused and returned pointers must not outlive the object.
 */
#ifndef BATCH_DECODEDEYEROWS_H
#define BATCH_DECODEDEYEROWS_H

#include "batch/eyerows.h"
#include "batch/formats/decodedpicture.h"

#include <utility>

// The rows of a picture decoded into memory, which it keeps.
class DecodedEyeRows : public EyeRows {
public:
  explicit DecodedEyeRows(DecodedPicture picture)
      : picture(std::move(picture)) {}

  int Width() const override { return picture.width; }
  int Height() const override { return picture.height; }
  const std::uint8_t *Row(int y, std::uint8_t *) const override {
    return picture.Row(y);
  }
  const DecodedPicture &Picture() const { return picture; }

private:
  DecodedPicture picture;
};

#endif
