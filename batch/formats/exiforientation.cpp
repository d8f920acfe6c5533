#include "batch/formats/exiforientation.h"

#include <libexif/exif-data.h>

namespace {

constexpr int kUpright = 1;

// The entry's first value when it is a 16- or 32-bit integer, signed or not,
// as other readers take it (a camera may store the orientation as a LONG);
// 0 otherwise. A BYTE is left out, as Pillow leaves it.
long IntegerValue(const ExifEntry &entry, ExifByteOrder order) {
  if (!entry.data || entry.components < 1)
    return 0;
  const std::size_t needed = exif_format_get_size(entry.format);
  if (needed == 0 || entry.size < needed)
    return 0;
  switch (entry.format) {
  case EXIF_FORMAT_SHORT:
    return exif_get_short(entry.data, order);
  case EXIF_FORMAT_SSHORT:
    return exif_get_sshort(entry.data, order);
  case EXIF_FORMAT_LONG:
    return static_cast<long>(exif_get_long(entry.data, order));
  case EXIF_FORMAT_SLONG:
    return exif_get_slong(entry.data, order);
  default:
    return 0;
  }
}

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
  const ExifEntry *entry =
      exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  const long value =
      entry ? IntegerValue(*entry, exif_data_get_byte_order(data)) : 0;
  exif_data_unref(data);
  return value >= 1 && value <= 8 ? static_cast<int>(value) : kUpright;
}
