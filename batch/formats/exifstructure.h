#ifndef BATCH_FORMATS_EXIFSTRUCTURE_H
#define BATCH_FORMATS_EXIFSTRUCTURE_H

#include <cstddef>
#include <cstdint>

// Why the TIFF structure of an EXIF block (from its byte-order mark on) is
// damaged: no TIFF header, an IFD or a value that lies past the block's end,
// or IFDs that lead back to one another; null when it is sound. IFD0 and
// the IFDs it leads to (EXIF, GPS, interoperability) are checked; the
// thumbnail's IFD is not, as the tool never keeps it.
const char *ExifDamage(const std::uint8_t *tiff, std::size_t size);

#endif
