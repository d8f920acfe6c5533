/*
 * Turns the TIFF structure of one picture's EXIF into a block fit for a rewritten picture.
 * RewriteExif first has ExifDamage check the structure, then loads it into libexif, lets Rewrite
 * edit the entries in place and saves the result. Every edit goes through the one ExifMem that the
 * ExifData was made with, since entries and thumbnail bytes are released through it. A failure
 * returns an empty vector with the reason in the problem string.
 */
#include "batch/formats/exifrewrite.h"

#include "batch/formats/exifstructure.h"

#include <cstring>
#include <libexif/exif-data.h>
#include <memory>

namespace {

constexpr std::uint8_t kExifTag[] = {'E', 'x', 'i', 'f', 0, 0};
const char *const kTooLarge = "it is larger than a JPEG segment holds";

struct ExifDataDeleter {
  void operator()(ExifData *data) const { exif_data_unref(data); }
};
struct ExifMemDeleter {
  void operator()(ExifMem *mem) const { exif_mem_unref(mem); }
};

// Replaces the entry `tag` of `ifd`, or adds it, with one value.
bool SetInteger(ExifData &data, ExifMem &mem, ExifIfd ifd, ExifTag tag,
                ExifFormat format, std::uint32_t value) {
  ExifContent *content = data.ifd[ifd];
  // The old entry is dropped instead of overwritten, because its format and so its buffer may be
  // of another size than the new value needs.
  if (ExifEntry *old = exif_content_get_entry(content, tag))
    exif_content_remove_entry(content, old);
  ExifEntry *entry = exif_entry_new_mem(&mem);
  if (!entry)
    return false;
  entry->size = exif_format_get_size(format);
  entry->data = static_cast<unsigned char *>(exif_mem_alloc(&mem, entry->size));
  const bool made = entry->data != nullptr;
  if (made) {
    entry->tag = tag;
    entry->format = format;
    entry->components = 1;
    // The value is stored in the block's own byte order, the one in which the rest of it is read
    // and saved.
    const ExifByteOrder order = exif_data_get_byte_order(&data);
    if (format == EXIF_FORMAT_SHORT)
      exif_set_short(entry->data, order, static_cast<ExifShort>(value));
    else
      exif_set_long(entry->data, order, value);
    exif_content_add_entry(content, entry);
  }
  // The content holds its own reference to an entry added, so this gives up only the local one;
  // when the allocation failed, it frees the unused entry.
  exif_entry_unref(entry);
  return made;
}

bool Has(const ExifData &data, ExifIfd ifd, ExifTag tag) {
  return exif_content_get_entry(data.ifd[ifd], tag) != nullptr;
}

void DropThumbnail(ExifData &data, ExifMem &mem) {
  ExifContent *thumbnail = data.ifd[EXIF_IFD_1];
  // Each removal shortens the list, so the first entry is taken until none is left.
  while (thumbnail->count > 0)
    exif_content_remove_entry(thumbnail, thumbnail->entries[0]);
  exif_mem_free(&mem, data.data);
  // Cleared together with the size, so that the save finds no thumbnail and the later release of
  // the ExifData does not free the bytes twice.
  data.data = nullptr;
  data.size = 0;
}

bool Rewrite(ExifData &data, ExifMem &mem, int width, int height) {
  DropThumbnail(data, mem);
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  // The IFD0 tags are corrected only where the source has them; none is added.
  if (Has(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION) &&
      !SetInteger(data, mem, EXIF_IFD_0, EXIF_TAG_ORIENTATION,
                  EXIF_FORMAT_SHORT, 1))
    return false;
  if (Has(data, EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH) &&
      !SetInteger(data, mem, EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, EXIF_FORMAT_LONG,
                  w))
    return false;
  if (Has(data, EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH) &&
      !SetInteger(data, mem, EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH,
                  EXIF_FORMAT_LONG, h))
    return false;
  // Unlike the IFD0 tags above, these two are added when they are absent, so a block can gain
  // entries here.
  return SetInteger(data, mem, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION,
                    EXIF_FORMAT_LONG, w) &&
         SetInteger(data, mem, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION,
                    EXIF_FORMAT_LONG, h);
}

} // namespace

std::vector<std::uint8_t> RewriteExif(const std::uint8_t *tiff,
                                      std::size_t size, int width, int height,
                                      std::string &problem) {
  problem.clear();
  // Loading with libexif reports no errors, so damage has to be found before it.
  if (const char *damage = ExifDamage(tiff, size)) {
    problem = damage;
    return {};
  }
  // libexif reads no more than a JPEG segment holds (a PNG's eXIf chunk may
  // hold more).
  if (size > kMostJpegPayloadBytes - sizeof kExifTag) {
    // The six tag bytes count too: 65533 - 6 leaves 65527 for the TIFF structure.
    problem = kTooLarge;
    return {};
  }
  const std::unique_ptr<ExifMem, ExifMemDeleter> mem(exif_mem_new_default());
  const std::unique_ptr<ExifData, ExifDataDeleter> data(
      mem ? exif_data_new_mem(mem.get()) : nullptr);
  // Set ahead of the steps that can run out of memory, so that their early returns need no text of
  // their own; it stays until the block is finished.
  problem = "there is not enough memory to read it now";
  if (!data)
    return {};
  // Read as it is, every tag kept: fixing it up to the standard adds default
  // entries, which must not stand in for what the camera wrote.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  std::vector<std::uint8_t> tagged(sizeof kExifTag + size);
  std::memcpy(tagged.data(), kExifTag, sizeof kExifTag);
  std::memcpy(tagged.data() + sizeof kExifTag, tiff, size);
  exif_data_load_data(data.get(), tagged.data(),
                      static_cast<unsigned int>(tagged.size()));
  // The load returns nothing, so two empty IFDs are the sign that it read nothing of use.
  if (data->ifd[EXIF_IFD_0]->count + data->ifd[EXIF_IFD_EXIF]->count == 0) {
    problem = "libexif finds no entry in it";
    return {};
  }
  if (!Rewrite(*data, *mem, width, height))
    return {};
  unsigned char *saved = nullptr;
  unsigned int savedSize = 0;
  exif_data_save_data(data.get(), &saved, &savedSize);
  if (!saved)
    return {};
  std::vector<std::uint8_t> block(saved, saved + savedSize);
  exif_mem_free(mem.get(), saved);
  // Checked again after the save, since the dimension entries can make the block larger than the
  // one read.
  if (block.size() > kMostJpegPayloadBytes) {
    problem = kTooLarge;
    return {};
  }
  problem.clear();
  return block;
}
