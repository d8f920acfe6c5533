// What libjpeg-turbo itself takes for the bytes of one JPEG anaglyph: one
// eye decoded, then a picture of the output's size encoded (4:4:4 at the
// quality given) and written, its data synced to the disk as tandem-batch
// syncs its file. TurboJPEG's own calls, one after the other, on one thread.
//
//   jpeg_floor IN.jpg OUT.jpg QUALITY

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "jpeg_floor: %s\n", what);
  std::exit(1);
}

std::vector<unsigned char> ReadAll(const char *path) {
  std::FILE *file = std::fopen(path, "rb");
  if (!file)
    Fail("cannot open the input");
  std::vector<unsigned char> bytes;
  unsigned char chunk[1 << 16];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4)
    Fail("usage: jpeg_floor IN.jpg OUT.jpg QUALITY");
  const std::vector<unsigned char> jpeg = ReadAll(argv[1]);
  tjhandle decoder = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height,
                          &subsampling, &colorspace) != 0)
    Fail(tjGetErrorStr2(decoder));
  std::vector<unsigned char> pixels(3 * std::size_t(width) * height);
  if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width,
                    3 * width, height, TJPF_BGR, 0) != 0)
    Fail(tjGetErrorStr2(decoder));
  tjDestroy(decoder);

  tjhandle encoder = tjInitCompress();
  unsigned char *out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(encoder, pixels.data(), width, 3 * width, height, TJPF_BGR,
                  &out, &size, TJSAMP_444, std::atoi(argv[3]), 0) != 0)
    Fail(tjGetErrorStr2(encoder));
  const int file = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || write(file, out, size) != static_cast<ssize_t>(size) ||
      fdatasync(file) != 0 || close(file) != 0)
    Fail("cannot write the output");
  tjFree(out);
  tjDestroy(encoder);
  return 0;
}
