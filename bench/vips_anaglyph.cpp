// libvips making the colour anaglyph of two JPEG eyes: the left eye's red
// band joined to the right eye's green and blue, saved as a JPEG at the
// quality given without chroma subsampling, read and written sequentially
// on libvips' own threads.
//
//   vips_anaglyph LEFT.jpg RIGHT.jpg OUT.jpg QUALITY

#include <cstdlib>
#include <vips/vips.h>

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0]) || argc != 5)
    vips_error_exit("usage: vips_anaglyph LEFT.jpg RIGHT.jpg OUT.jpg QUALITY");
  VipsImage *left = vips_image_new_from_file(argv[1], "access",
                                             VIPS_ACCESS_SEQUENTIAL, nullptr);
  VipsImage *right = vips_image_new_from_file(argv[2], "access",
                                              VIPS_ACCESS_SEQUENTIAL, nullptr);
  VipsImage *red = nullptr;
  VipsImage *cyan = nullptr;
  VipsImage *anaglyph = nullptr;
  if (!left || !right || vips_extract_band(left, &red, 0, nullptr) ||
      vips_extract_band(right, &cyan, 1, "n", 2, nullptr) ||
      vips_bandjoin2(red, cyan, &anaglyph, nullptr) ||
      vips_jpegsave(anaglyph, argv[3], "Q", std::atoi(argv[4]),
                    "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr))
    vips_error_exit(nullptr);
  g_object_unref(anaglyph);
  g_object_unref(cyan);
  g_object_unref(red);
  g_object_unref(right);
  g_object_unref(left);
  vips_shutdown();
  return 0;
}
