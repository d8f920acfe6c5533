// Saves one anaglyph made from fuzzed pictures and settings over an older
// file, with the writing made to fail at a fuzzed byte. The file must then
// hold either exactly the anaglyph worked out apart from the program, or the
// older file byte for byte; and no temporary file may be left beside it.

#include "anaglyph/anaglyphcomposer.h"
#include "fuzz/fuzzinput.h"
#include "image/lrmemorydc.h"
#include "image/tgafilewriter.h"
#include "platform/atomicfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Passes the bytes on until `failAt` have gone, then refuses them.
class FailingSink : public ByteSink {
public:
  // left counts the bytes that may still pass, so a sink made with failAt 0 refuses the first
  // byte.
  FailingSink(ByteSink &sink, std::size_t failAt) : sink(sink), left(failAt) {}
  bool Write(const void *data, std::size_t size) override {
    // A write that would cross the limit passes nothing on, not even the bytes that would still
    // fit. With failAt 100 and writes of 60 bytes, the first passes and the second is refused
    // whole; left is then 0, so later non-empty writes fail too.
    if (size > left) {
      left = 0;
      return false;
    }
    left -= size;
    return sink.Write(data, size);
  }

private:
  ByteSink &sink;
  std::size_t left;
};

int Clamp(int value) { return std::clamp(value, 0, 255); }

int Gray(vPixel p, int brightness) {
  const int r = static_cast<int>(vPixelRed(p));
  const int g = static_cast<int>(vPixelGreen(p));
  const int b = static_cast<int>(vPixelBlue(p));
  // Averages the weighted gray with the three plain components, and both divisions drop their
  // fractions before brightness is added. Pure red at brightness 0 gives 7650 / 100 = 76, then (76
  // + 255) / 4 = 82.
  return Clamp(((30 * r + 59 * g + 11 * b) / 100 + r + g + b) / 4 + brightness);
}

// The whole file, by the rules alone: the overlap of the shifted pictures,
// rows in the header's order, each pixel blue, green, red.
std::string Expected(const LRMemoryDC &left, const LRMemoryDC &right,
                     const TgaHeader &h, int dx, int dy, int brightness,
                     bool colored) {
  // The caller comes here only when the shifted pictures overlap, so both counts are at least 1.
  const int columns = h.width - std::abs(dx);
  const int rows = h.height - std::abs(dy);
  std::string file(18, '\0');
  file[1] = static_cast<char>(h.colorMapType);
  file[2] = static_cast<char>(h.imageType);
  file[12] = static_cast<char>(columns & 0xFF);
  file[13] = static_cast<char>(columns >> 8);
  file[14] = static_cast<char>(rows & 0xFF);
  file[15] = static_cast<char>(rows >> 8);
  file[16] = static_cast<char>(h.pixelDepth);
  file[17] = static_cast<char>(h.imageDescriptor);
  for (int i = 0; i < rows; ++i) {
    const int y0 = std::max(dy, 0);
    // With height 4 and dy 1 the overlap is canvas rows 1 to 3: a non-zero descriptor stores them
    // as 1, 2, 3, a zero one as 3, 2, 1.
    const int y = h.imageDescriptor != 0 ? y0 + i : y0 + rows - 1 - i;
    for (int x = std::max(dx, 0); x < std::max(dx, 0) + columns; ++x) {
      const vPixel r = right.Row(y)[x];
      // The right picture stays in place and the left one moves by dx and dy. With width 10 and dx
      // -3, x runs from 0 to 6 and reads left columns 3 to 9, so neither index leaves its picture.
      const vPixel l = left.Row(y - dy)[x - dx];
      const int red =
          colored ? Clamp(int(vPixelRed(l)) + brightness) : Gray(l, brightness);
      const int green = colored ? Clamp(int(vPixelGreen(r)) + brightness)
                                : Gray(r, brightness);
      const int blue = colored ? Clamp(int(vPixelBlue(r)) + brightness)
                               : Gray(r, brightness);
      file += static_cast<char>(blue);
      file += static_cast<char>(green);
      file += static_cast<char>(red);
    }
  }
  return file;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int EntriesIn(const std::string &folder) {
  int count = 0;
  DIR *dir = opendir(folder.c_str());
  Require(dir != nullptr);
  // Skips the entries "." and ".." but counts longer names that start with a dot, so a hidden
  // temporary file is noticed too.
  while (const dirent *entry = readdir(dir))
    count += entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2;
  closedir(dir);
  return count;
}

const std::string &Folder() { return HarnessFolder("save_fuzzer"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  FuzzInput in(data, size);
  const int width = 1 + in.Take() % 24;
  const int height = 1 + in.Take() % 24;
  TgaHeader header;
  header.imageType = 2;
  header.pixelDepth = 24;
  // The value 5 is not 1, the only colour map type the header check refuses, and it must reach the
  // saved header unchanged.
  header.colorMapType = static_cast<std::uint8_t>(in.Take() % 3 == 0 ? 5 : 0);
  header.imageDescriptor = in.Take();
  header.width = static_cast<std::int16_t>(width);
  header.height = static_cast<std::int16_t>(height);
  // The remainder can reach width + 1 either way, so shifts that leave no overlap are tried as
  // well.
  const int dx = static_cast<std::int8_t>(in.Take()) % (width + 2);
  const int dy = static_cast<std::int8_t>(in.Take()) % (height + 2);
  const int brightness = static_cast<int>(in.Take() % 101) - 50;
  const bool colored = in.Take() & 1;
  const std::uint16_t failAt = in.Take16();
  const std::size_t chunkBytes = 3 + in.Take() % 200;

  LRMemoryDC left(width, height);
  LRMemoryDC right(width, height);
  LRMemoryDC anaglyph(width, height);
  Require(left.MakeStore() && right.MakeStore());
  for (LRMemoryDC *picture : {&left, &right})
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        picture->Row(y)[x] = vPackPixel(in.Take(), in.Take(), in.Take());
  const AnaglyphComposer composer{AnaglyphComposer::RowFor(colored ? 1 : 0), dx,
                                  dy, brightness};
  composer.Compose(left, right, anaglyph);

  const std::string path = Folder() + "/out.tga";
  const std::string older = "the older picture";
  // The unnamed stream is closed at the end of this statement, so the older file is complete
  // before the save starts.
  std::ofstream(path, std::ios::binary) << older;

  const TgaFileWriter writer{header, dx, dy, chunkBytes};
  bool written = false;
  {
    // The block ends the writer's life before the file is read back, so a temporary file that
    // outlives it is counted below.
    AtomicFileWriter file;
    Require(file.Open(path.c_str()));
    FailingSink failing(file, failAt);
    written = writer.Write(failing, anaglyph) == Outcome::kOk && file.Commit();
  }

  const std::string now = ReadFile(path);
  const bool overlaps = std::abs(dx) < width && std::abs(dy) < height;
  if (!overlaps) {
    Require(!written && now == older);
  } else {
    const std::string expected =
        Expected(left, right, header, dx, dy, brightness, colored);
    // A limit equal to the file's size still lets everything through. An overlap of 2 x 1 pixels
    // makes 18 + 6 = 24 bytes: failAt 24 must succeed and 23 must fail.
    Require(written == (failAt >= expected.size()));
    Require(now == (written ? expected : older));
  }
  Require(EntriesIn(Folder()) == 1);
  return 0;
}
