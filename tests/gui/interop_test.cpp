/*
 * Checks that TGA files pass both ways between the window and ImageMagick, netpbm and Pillow.
 * Small computed pictures are written as PPM, turned into TGA by those tools and loaded through
 * the window's commands. For the way back, the window builds and saves an anaglyph, each reader
 * turns it into PPM again, and the pixels are compared with a separate calculation of the
 * anaglyph. The tools run as child processes and have to be installed; one that cannot run fails
 * the test.
 */
#include "tests/gui/anaglyphmodel.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/tgafile.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  // Does not check its arguments: x and y have to lie inside the picture.
  Rgb At(int x, int y) const { return pixels[y * width + x]; }
};

// 7 x 5, every pixel and every corner different, red never equal to blue,
// with channels close to 0 and 255 so brightness has to clamp.
Picture Drawn(int seed) {
  // The factors just fit a byte: with seed 1, red reaches 10 + 222 + 12 + 8 = 252 and green falls
  // to 245 - 220 - 18 - 5 = 2. Seed 2 or a wider picture would leave the range and wrap when Ppm
  // casts to char.
  Picture p{7, 5, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels.push_back({10 + 37 * x + 3 * y + 8 * seed,
                          245 - 55 * y - 3 * x - 5 * seed,
                          5 + 23 * x + 19 * y + 30 * seed});
  return p;
}

std::string Ppm(const Picture &p) {
  std::string bytes = "P6\n" + std::to_string(p.width) + " " +
                      std::to_string(p.height) + "\n255\n";
  for (const Rgb &c : p.pixels) {
    bytes += static_cast<char>(c.r);
    bytes += static_cast<char>(c.g);
    bytes += static_cast<char>(c.b);
  }
  return bytes;
}

// Readers put comments (ImageMagick: the TGA's image ID) into the header.
bool ParsePpm(const std::string &bytes, Picture *out) {
  std::size_t at = 0;
  // Reads the next decimal number after any blanks and comments. A '#' jumps to its line end,
  // which the next turn skips as a blank. A comment without a line end moves the position past the
  // data, so no digit is found and the result is false.
  auto number = [&](int *value) {
    while (at < bytes.size() &&
           (std::isspace(static_cast<unsigned char>(bytes[at])) ||
            bytes[at] == '#')) {
      if (bytes[at] == '#')
        at = bytes.find('\n', at);
      else
        ++at;
    }
    std::size_t end = at;
    while (end < bytes.size() &&
           std::isdigit(static_cast<unsigned char>(bytes[end])))
      ++end;
    if (end == at)
      return false;
    *value = std::stoi(bytes.substr(at, end - at));
    at = end;
    return true;
  };
  int maxValue = 0;
  if (bytes.compare(0, 2, "P6") != 0)
    return false;
  at = 2;
  if (!number(&out->width) || !number(&out->height) || !number(&maxValue) ||
      maxValue != 255)
    return false;
  // Exactly one blank separates the header from the pixels. Skipping more would swallow pixel
  // bytes that happen to equal a blank.
  ++at;
  // The length must match exactly, so text or a second picture after the pixels is refused as
  // well.
  if (bytes.size() - at != std::size_t(3) * out->width * out->height)
    return false;
  out->pixels.clear();
  for (; at < bytes.size(); at += 3)
    out->pixels.push_back({static_cast<std::uint8_t>(bytes[at]),
                           static_cast<std::uint8_t>(bytes[at + 1]),
                           static_cast<std::uint8_t>(bytes[at + 2])});
  return true;
}

// The third argument gives the row order: 1 stores the top row first, -1 the bottom row.
const char *const kPillowWrite =
    "import sys\n"
    "from PIL import Image\n"
    "Image.open(sys.argv[1]).save(sys.argv[2], compression=None,\n"
    "                             orientation=int(sys.argv[3]))\n";
// The assertion makes the tool fail if the file is taken for anything but plain RGB, instead of
// converting it silently.
const char *const kPillowRead =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "assert im.mode == 'RGB', im.mode\n"
    "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\n";

// A command line whose "IN" and "OUT" arguments stand for file paths.
struct Tool {
  const char *name;
  const char *program;
  std::vector<const char *> args;
};

// Runs a tool on paths made by the test; its standard output goes to
// `stdoutPath` when given, otherwise it is returned.
std::string RunTool(const Tool &tool, const std::string &in,
                    const std::string &out = "",
                    const std::string &stdoutPath = "") {
  QStringList args;
  for (const char *arg : tool.args)
    args << (arg == std::string("IN")    ? QString::fromStdString(in)
             : arg == std::string("OUT") ? QString::fromStdString(out)
                                         : QString(arg));
  QProcess process;
  // With the output sent to a file, the string returned at the end is empty.
  if (!stdoutPath.empty())
    process.setStandardOutputFile(QString::fromStdString(stdoutPath));
  process.start(tool.program, args);
  const bool finished = process.waitForFinished(60000);
  // A program that cannot be started also counts as not finished. The exit status is checked
  // before the exit code, which has no meaning after a crash.
  EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit &&
              process.exitCode() == 0)
      << tool.name << " failed: " << process.readAllStandardError().data();
  return process.readAllStandardOutput().toStdString();
}

// Besides the command, a writer carries what its files are known to contain; toStdout marks a tool
// that prints the TGA instead of taking an output path.
struct Writer {
  Tool tool;
  bool toStdout;
  int idLength;
  int descriptor;
  bool bottomFirst;
};

// The enum in SavedAnaglyphsReadBackInOtherReaders indexes this table, so both have to keep the
// same order.
const Writer kWriters[] = {
    {{"ImageMagick TopLeft",
      "convert",
      {"IN", "-orient", "TopLeft", "-compress", "none", "OUT"}},
     false,
     0,
     0x20,
     false},
    // Its default writer stores the top row first under descriptor 0, so the
    // picture is flipped first; the stored rows are checked to be bottom first.
    {{"ImageMagick flipped BottomLeft",
      "convert",
      {"IN", "-flip", "-orient", "BottomLeft", "-compress", "none", "OUT"}},
     false,
     0,
     0x00,
     true},
    {{"netpbm", "ppmtotga", {"-rgb", "-norle", "-name", "lumi", "IN"}},
     true,
     4,
     0x00,
     true},
    {{"Pillow bottom first",
      "/usr/bin/python3",
      {"-c", kPillowWrite, "IN", "OUT", "-1"}},
     false,
     0,
     0x00,
     true},
    {{"Pillow top first",
      "/usr/bin/python3",
      {"-c", kPillowWrite, "IN", "OUT", "1"}},
     false,
     0,
     0x20,
     false},
};

// ImageMagick only notes a bottom-first file's orientation and keeps its rows
// as stored; -auto-orient applies it.
const Tool kReaders[] = {
    {"ImageMagick", "convert", {"IN", "-auto-orient", "ppm:-"}},
    {"netpbm", "tgatoppm", {"IN"}},
    {"Pillow", "/usr/bin/python3", {"-c", kPillowRead, "IN"}},
};

// The header and stored rows the writer is known to produce, so that a
// change in the tool shows up here rather than as a wrong picture later.
void ExpectWrittenAsKnown(const std::string &bytes, const Picture &p,
                          const Writer &w) {
  // A failed ASSERT leaves only this function; the caller still goes on to load the file.
  ASSERT_GE(bytes.size(), TgaFile::kHeaderBytes);
  const TgaFile file(bytes);
  EXPECT_EQ(file.IdLength(), w.idLength);
  EXPECT_EQ(file.ColorMapType(), 0) << "colour map type";
  EXPECT_EQ(file.ImageType(), 2) << "image type";
  EXPECT_EQ(file.width, p.width);
  EXPECT_EQ(file.height, p.height);
  EXPECT_EQ(file.PixelDepth(), 24) << "pixel depth";
  EXPECT_EQ(file.Descriptor(), w.descriptor);
  EXPECT_EQ(file.TopFirst(), !w.bottomFirst) << "stored row order";
  ASSERT_TRUE(file.Complete()) << bytes.size() << " bytes";
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      ASSERT_EQ(file.At(x, y), p.At(x, y)) << "x " << x << " y " << y;
}

unsigned Packed(const Rgb &c) {
  // Red goes into the low byte and blue into the third, as ReadPixel returns them: red alone at
  // 255 gives 0x0000FF.
  return static_cast<unsigned>(c.r | c.g << 8 | c.b << 16);
}

// The expected anaglyph pixel, calculated without the canvas. With dx 2 and dy -1, pixel (2, 0)
// takes its red from left pixel (0, 1) and its green and blue from right pixel (2, 0). Where the
// left picture does not reach, red stays 0.
Rgb Anaglyph(const Picture &left, const Picture &right, int x, int y,
             const AlignSettings &s) {
  const int lx = x - s.dx;
  const int ly = y - s.dy;
  const bool present =
      lx >= 0 && lx < left.width && ly >= 0 && ly < left.height;
  const Rgb r = right.At(x, y);
  const EyeLevels fromRight = Levels(r.r, r.g, r.b, s);
  int red = 0;
  if (present) {
    const Rgb l = left.At(lx, ly);
    red = Levels(l.r, l.g, l.b, s).red;
  }
  return {red, fromRight.green, fromRight.blue};
}

class InteropTest : public WindowTest {
protected:
  // Writes the picture as PPM and turns it into a TGA file with the writer.
  std::string Fixture(const Picture &p, const Writer &w,
                      const std::string &name) {
    const std::string ppm = FolderPath() + "/" + name + ".ppm";
    const std::string tga = FolderPath() + "/" + name + ".tga";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool opens it.
    std::ofstream(ppm, std::ios::binary) << Ppm(p);
    if (w.toStdout)
      RunTool(w.tool, ppm, "", tga);
    else
      RunTool(w.tool, ppm, tga);
    return tga;
  }
};

} // namespace

TEST_F(InteropTest, FilesFromOtherWritersLoadWithTheirPixels) {
  const Picture picture = Drawn(0);
  int n = 0;
  for (const Writer &writer : kWriters) {
    SCOPED_TRACE(writer.tool.name);
    const std::string path =
        Fixture(picture, writer, "fixture" + std::to_string(n++));
    ExpectWrittenAsKnown(ReadBytes(path), picture, writer);

    // The answer has to be there before the command asks for a file name.
    Answer(path);
    Press(idLoadLeft);
    // Fetched anew after each load, since loading may put another canvas in its place.
    LRMemoryDC *canvas = Pane()->leftCanvas.get();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->Width(), picture.width);
    ASSERT_EQ(canvas->Height(), picture.height);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        EXPECT_EQ(canvas->ReadPixel(x, y), Packed(picture.At(x, y)))
            << "x " << x << " y " << y;
  }
  EXPECT_TRUE(NoticeTexts().empty());
}

TEST_F(InteropTest, SavedAnaglyphsReadBackInOtherReaders) {
  enum { kMagickTop, kMagickBottom, kNetpbm, kPillowBottom, kPillowTop };
  const struct {
    int leftWriter;
    int rightWriter; // loaded last, so its header is the one echoed
    int colored;
    int dx;
    int dy;
    int brightness;
  } cases[] = {
      {kMagickTop, kNetpbm, 0, 2, -1, 20},
      {kPillowBottom, kPillowTop, 1, -3, 2, -40},
      {kNetpbm, kMagickTop, 1, 1, 3, 30},
      {kPillowTop, kMagickBottom, 2, -1, -2, -10}, // only 1 means coloured
  };
  // Different seeds make the two sides differ, so swapped pictures would show.
  const Picture left = Drawn(0);
  const Picture right = Drawn(1);
  int n = 0;
  for (const auto &c : cases) {
    const Writer &rightWriter = kWriters[c.rightWriter];
    SCOPED_TRACE(std::string(kWriters[c.leftWriter].tool.name) + " + " +
                 rightWriter.tool.name + ", colored " +
                 std::to_string(c.colored) + ", dx " + std::to_string(c.dx) +
                 ", dy " + std::to_string(c.dy) + ", brightness " +
                 std::to_string(c.brightness));
    const std::string tag = std::to_string(n++);
    const std::string leftPath =
        Fixture(left, kWriters[c.leftWriter], "left" + tag);
    const std::string rightPath = Fixture(right, rightWriter, "right" + tag);
    const std::string savedPath = FolderPath() + "/saved" + tag + ".tga";

    // Needed before Make3D, which shifts and colours by these values, and unchanged until the
    // save, which crops by dx and dy.
    alignSettings.colored = c.colored;
    alignSettings.dx = c.dx;
    alignSettings.dy = c.dy;
    alignSettings.brightness = c.brightness;
    Answer(leftPath);
    Press(idLoadLeft);
    Answer(rightPath);
    Press(idLoadRight);
    Press(idMake3D);
    Answer(savedPath);
    window->WindowCommand(idSave3D, 0, C_Menu);
    ASSERT_TRUE(NoticeTexts().empty());

    // The saved part is where both pictures overlap. For dx 2 and dy -1 it starts at (2, 0) and
    // measures 5 x 4 out of 7 x 5.
    const int x0 = std::max(c.dx, 0);
    const int y0 = std::max(c.dy, 0);
    const int width = right.width - std::abs(c.dx);
    const int height = right.height - std::abs(c.dy);
    const std::string saved = ReadBytes(savedPath);
    const std::string source = ReadBytes(rightPath);
    ASSERT_GE(saved.size(), 18u);
    EXPECT_EQ(Byte(saved, 0), 0);
    // Bytes 12 to 15 are left out because cropping changes the size, and byte 0 because the ID is
    // dropped: netpbm's file has 4 there, the saved one 0.
    for (int at : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17})
      EXPECT_EQ(Byte(saved, at), Byte(source, at)) << "header byte " << at;
    EXPECT_EQ(Word(saved, 12), width);
    EXPECT_EQ(Word(saved, 14), height);

    LRMemoryDC *anaglyph = Pane()->anaglyphCanvas.get();
    ASSERT_NE(anaglyph, nullptr);
    for (const Tool &reader : kReaders) {
      SCOPED_TRACE(reader.name);
      Picture read;
      // Each reader turns the rows upright by the descriptor, so the comparison is top row first
      // for files of either row order.
      ASSERT_TRUE(ParsePpm(RunTool(reader, savedPath), &read));
      ASSERT_EQ(read.width, width);
      ASSERT_EQ(read.height, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const Rgb expected =
              Anaglyph(left, right, x0 + x, y0 + y, alignSettings);
          EXPECT_EQ(read.At(x, y), expected) << "x " << x << " y " << y;
          // The canvas holds the whole anaglyph and only the file is cropped, hence the offset by
          // x0 and y0.
          EXPECT_EQ(anaglyph->ReadPixel(x0 + x, y0 + y), Packed(expected))
              << "canvas x " << x0 + x << " y " << y0 + y;
        }
    }
  }
}
