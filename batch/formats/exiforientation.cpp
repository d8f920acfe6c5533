#include "batch/formats/exiforientation.h"

#include <libexif/exif-data.h>

namespace {

constexpr int kUpright = 1;

} // namespace

int ReadExifOrientation(const JpegSegment &exif) {
  if (!exif.Found() || exif.size > 0xFFFF)
    return kUpright;
  ExifData *data = exif_data_new();
  if (!data)
    return kUpright;
  // Read the block as it is: fixing it up to the standard adds default
  // entries, which must not stand in for what the camera wrote.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data, exif.data, static_cast<unsigned int>(exif.size));
  int orientation = kUpright;
  const ExifEntry *entry =
      exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
      entry->data && entry->size >= 2) {
    const int value =
        exif_get_short(entry->data, exif_data_get_byte_order(data));
    if (value >= 1 && value <= 8)
      orientation = value;
  }
  exif_data_unref(data);
  return orientation;
}
