// The PNG writer's bands, compressed on several threads and joined into one
// zlib stream, against libspng, Pillow, ImageMagick and zlib itself.

#include "anaglyph/anaglyphrow.h"
#include "batch/decodedeyerows.h"
#include "batch/formats/pngdecoder.h"
#include "batch/formats/pngencoder.h"
#include "batch/picturesaver.h"
#include "platform/filebytesink.h"
#include "platform/memorybytesink.h"
#include "tests/formats/formatfixtures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, gone with it.
class Scratch {
public:
  Scratch() {
    std::string pattern = fs::temp_directory_path() / "pngencoder.XXXXXX";
    if (mkdtemp(pattern.data()))
      folder = pattern;
  }
  ~Scratch() {
    if (!folder.empty())
      fs::remove_all(folder);
  }
  std::string Path(const std::string &name) const {
    return folder + "/" + name;
  }

private:
  std::string folder;
};

// Stripes of runs of a few colours, which compress best by matching
// strings, between stripes of noise, which compress best by Huffman coding
// alone; a different colour in each corner.
DecodedPicture Drawn(int width, int height) {
  DecodedPicture picture;
  EXPECT_TRUE(AllocatePicture(width, height, picture).Ok());
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    std::uint8_t *row = picture.Row(y);
    for (int x = 0; x < width; ++x, row += 3) {
      noise = noise * 1103515245u + 12345u;
      if (y / 40 % 2 == 0) {
        row[0] = static_cast<std::uint8_t>(x / 7 * 30);
        row[1] = static_cast<std::uint8_t>(y * 3);
        row[2] = static_cast<std::uint8_t>(x % 3 * 100);
      } else {
        row[0] = static_cast<std::uint8_t>(noise >> 24);
        row[1] = static_cast<std::uint8_t>(noise >> 16);
        row[2] = static_cast<std::uint8_t>(x + (noise >> 29));
      }
    }
  }
  const std::uint8_t corners[4][3] = {
      {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
  const int at[4][2] = {
      {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
  for (int i = 0; i < 4; ++i)
    std::copy(corners[i], corners[i] + 3, picture.Row(at[i][1]) + 3 * at[i][0]);
  return picture;
}

// The picture as a binary PPM, as Pillow and ImageMagick write it.
std::string AsPpm(const DecodedPicture &picture) {
  std::string ppm = "P6\n" + std::to_string(picture.width) + " " +
                    std::to_string(picture.height) + "\n255\n";
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t *p = picture.Row(y) + 3 * x;
      ppm += {static_cast<char>(p[2]), static_cast<char>(p[1]),
              static_cast<char>(p[0])};
    }
  return ppm;
}

std::uint32_t BigEndian(const std::string &bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) << 24 |
         std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 |
         std::uint8_t(bytes[at + 3]);
}

// Checks every chunk's CRC, and inflates the IDAT chunks joined as one zlib
// stream, its Adler-32 checked by zlib; gives the stream's bytes.
testing::AssertionResult Inflated(const std::string &png, std::string &raw,
                                  int &idatChunks) {
  std::string stream;
  idatChunks = 0;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t size = BigEndian(png, at);
    if (at + 12 + size > png.size())
      return testing::AssertionFailure() << "chunk past the end at " << at;
    const auto *typed = reinterpret_cast<const Bytef *>(png.data() + at + 4);
    if (crc32(0, typed, static_cast<uInt>(size + 4)) !=
        BigEndian(png, at + 8 + size))
      return testing::AssertionFailure() << "wrong CRC at " << at;
    if (png.compare(at + 4, 4, "IDAT") == 0) {
      stream.append(png, at + 8, size);
      ++idatChunks;
    }
    at += 12 + size;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    return testing::AssertionFailure() << "inflateInit";
  raw.assign(64 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef *>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef *>(raw.data());
  z.avail_out = static_cast<uInt>(raw.size());
  const int done = inflate(&z, Z_FINISH);
  raw.resize(z.total_out);
  const bool whole = z.avail_in == 0;
  inflateEnd(&z);
  if (done != Z_STREAM_END || !whole)
    return testing::AssertionFailure()
           << "not one whole zlib stream: " << done << " " << z.avail_in;
  return testing::AssertionSuccess();
}

struct Case {
  const char *what;
  int width;
  int height;
  int threads;
  std::size_t bandBytes;
};

// clang-format off
const Case kCases[] = {
  {"one pixel",                      1,    1, 4, kPngBandBytes},
  {"one row, less than a band",     37,    1, 4, kPngBandBytes},
  {"fewer rows than threads",        6,    3, 8, 1},
  {"odd width, a row a band",      333,   40, 5, 1},
  {"odd width, many bands",         17,  900, 6, 2048},
  // 22 bytes a filtered row: the 32 KiB before a band span several bands.
  {"dictionary over many bands",     7, 6000, 7, 4096},
  // Bands long enough that a sample of each chooses how it is compressed.
  {"large",                       2001,  600, 6, 200 << 10},
};
// clang-format on

// Every band joins into one valid PNG that three readers and zlib take,
// pixel for pixel, however the picture falls into bands.
TEST(PngEncoder, BandsMakeOnePngEveryReaderTakes) {
  Scratch scratch;
  std::string readBack;
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    const DecodedPicture picture = Drawn(c.width, c.height);
    MemoryByteSink sink;
    ASSERT_TRUE(EncodePng(ViewOf(picture), sink, c.threads, c.bandBytes).ok);
    DecodedPicture back;
    ASSERT_TRUE(DecodePng(Bytes(sink.bytes), sink.bytes.size(), back).Ok());
    EXPECT_TRUE(SamePicture(back, picture));

    std::string raw;
    int chunks = 0;
    ASSERT_TRUE(Inflated(sink.bytes, raw, chunks));
    const std::size_t filteredRow = 3 * std::size_t(c.width) + 1;
    EXPECT_EQ(raw.size(), filteredRow * c.height);
    const std::size_t bandRows =
        std::max<std::size_t>(1, c.bandBytes / filteredRow);
    EXPECT_EQ(chunks, (c.height + bandRows - 1) / bandRows);

    const std::string name =
        scratch.Path(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_TRUE(WriteBytes(name + ".png", sink.bytes));
    ASSERT_TRUE(WriteBytes(name + ".ppm", AsPpm(picture)));
    readBack += " '" + name + "'";
  }
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys; from PIL import "
                         "Image; [Image.open(n + '.png').save(n + '.pil.ppm') "
                         "for n in sys.argv[1:]]\"" +
                         readBack)
                            .c_str()),
            0);
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name =
        scratch.Path(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_EQ(std::system(("convert '" + name + ".png' 'ppm:" + name +
                           ".im.ppm' 2>/dev/null")
                              .c_str()),
              0);
    const std::string want = ReadBytes(name + ".ppm");
    EXPECT_TRUE(ReadBytes(name + ".pil.ppm") == want) << "Pillow";
    EXPECT_TRUE(ReadBytes(name + ".im.ppm") == want) << "ImageMagick";
  }
}

// How many threads compress the bands does not change a byte of the file.
TEST(PngEncoder, SameFileOnAnyNumberOfThreads) {
  const DecodedPicture picture = Drawn(2001, 300);
  MemoryByteSink one;
  ASSERT_TRUE(EncodePng(ViewOf(picture), one, 1, 100 << 10).ok);
  for (const int threads : {2, 3, 8, 0}) {
    MemoryByteSink many;
    ASSERT_TRUE(EncodePng(ViewOf(picture), many, threads, 100 << 10).ok);
    EXPECT_TRUE(many.bytes == one.bytes) << threads;
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PNG_TESTS_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PNG_TESTS_ADDRESS_SANITIZER
#endif
#if !defined(PNG_TESTS_ADDRESS_SANITIZER)
// What `write` comes to in a child process whose address space is what it
// uses now and `spare` bytes more: its exit status, or -1 when it did not end
// normally (aborted, say).
template <typename Write> int StatusUnderLimit(long long spare, Write write) {
  const pid_t child = fork();
  if (child == 0) {
    // First held to what it has, the heap's free blocks left from earlier
    // tests are taken up, so that every block the writer asks for needs new
    // address space; then `spare` is added.
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const std::uint64_t held = ProcStatusBytes("VmSize");
    limit.rlim_cur = held;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(100);
    for (std::size_t size = 1 << 20; size >= 16; size /= 2) {
      void *volatile taken = nullptr;
      do
        taken = std::malloc(size);
      while (taken);
    }
    limit.rlim_cur = held + spare;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(100);
    // Nothing may leave the child but its status: not even an exception,
    // which would go on to run the other tests here.
    try {
      _exit(write());
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// Short of memory for its bands or of threads, the writer uses fewer
// threads, or fails saying so; it never aborts, and what it writes is right.
TEST(PngEncoder, ShortOfMemoryUsesFewerThreadsOrSaysSo) {
  Scratch scratch;
  const DecodedPicture picture = Drawn(1500, 400);
  const std::string path = scratch.Path("out.png");
  bool wrote = false;
  bool refused = false;
  for (const long long spare :
       {0ll, 1ll << 20, 3ll << 20, 6ll << 20, 12ll << 20, 24ll << 20,
        48ll << 20, 96ll << 20}) {
    SCOPED_TRACE(spare);
    const int status = StatusUnderLimit(spare, [&] {
      const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      FileByteSink sink(out);
      const EncodeStatus encoded =
          EncodePng(ViewOf(picture), sink, 8, 256 << 10);
      close(out);
      return encoded.ok ? 0 : encoded.shortOfMemory ? 1 : 2;
    });
    ASSERT_TRUE(status == 0 || status == 1) << status;
    if (status == 1)
      refused = true;
    if (status != 0)
      continue;
    wrote = true;
    const std::string png = ReadBytes(path);
    DecodedPicture back;
    ASSERT_TRUE(DecodePng(Bytes(png), png.size(), back).Ok());
    EXPECT_TRUE(SamePicture(back, picture));
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(wrote);
}

// A PNG anaglyph holds only its bands in flight, not the whole picture: it
// is written where the memory would not hold a copy of it.
TEST(PngEncoder, AnaglyphNeedsNoCopyOfTheWholePicture) {
  Scratch scratch;
  const DecodedEyeRows left(Drawn(3000, 2000));
  const DecodedEyeRows right(Drawn(3000, 2000));
  const AnaglyphPipeline pipeline(left, right, {ComposeColoredRow, 3, 1, 0});
  const std::string path = scratch.Path("anaglyph.png");
  const std::uint64_t wholePicture = 3ull * 2997 * 1999;
  const int status = StatusUnderLimit(wholePicture * 2 / 3, [&] {
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FileByteSink sink(out);
    SaveSettings settings;
    settings.format = OutputFormat::kPng;
    settings.threads = 2;
    const SaveResult saved = WriteAnaglyph(pipeline, {}, settings, sink);
    close(out);
    if (saved.outcome != Outcome::kOk)
      std::fprintf(stderr, "%s\n", saved.detail.c_str());
    return saved.outcome == Outcome::kOk ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  const std::string png = ReadBytes(path);
  DecodedPicture back;
  ASSERT_TRUE(DecodePng(Bytes(png), png.size(), back).Ok());
  EXPECT_EQ(back.width, 2997);
  EXPECT_EQ(back.height, 1999);
}
#endif

} // namespace
