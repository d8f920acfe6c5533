/*
 * Checks how a canvas pane loads TGA files, builds the anaglyph from the left and right pictures,
 * shows it and saves it again. Fixtures are written to a temporary folder with one property bent
 * at a time, then loaded into the side that viewMode names. Make3D combines both sides using the
 * global alignSettings, and SaveTGA reads the same settings again to crop its output. Results are
 * compared as return codes, canvas pixels, screen pixels and raw file bytes. The save tests build
 * on the loading fixture and add a picture pair whose pixels tell their position.
 */
#include "anaglyph/alignsettings.h"
#include "tests/support/procstatus.h"
#include "tests/support/tgafile.h"
#include "tests/support/tgafixture.h"
#include "view/tandemcanvaspane.h"

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                        kWhite = 0xFFFFFF;

// Corners of different colours show flipped rows, mirrored columns and
// swapped red and blue at once.
std::uint32_t Corners(int x, int y, int w, int h) {
  if (x == 0 && y == 0)
    return kRed;
  if (x == w - 1 && y == 0)
    return kGreen;
  if (x == 0 && y == h - 1)
    return kBlue;
  if (x == w - 1 && y == h - 1)
    return 0x123456;
  return 0x808080;
}

// The settings are global, so they are reset on both sides of a test; a shift left over from one
// would change what the next one builds or saves.
class ImageOpsTest : public testing::Test {
protected:
  void SetUp() override { alignSettings = AlignSettings{}; }
  void TearDown() override { alignSettings = AlignSettings{}; }

  std::string Path(const char *name) const {
    return folder.filePath(name).toStdString();
  }
  // viewMode has to be set before the call, since it decides which side LoadTGA fills.
  int Load(ViewMode side, const TgaFixture &fixture, const char *name) {
    fixture.Write(Path(name));
    pane.viewMode = side;
    return pane.LoadTGA(Path(name).c_str());
  }
  // With descriptor 0 the bottom row is stored first, with 0x20 the top row.
  TgaFixture Solid(int w, int h, std::uint32_t rgb, std::uint8_t desc = 0) {
    TgaFixture f;
    f.width = w;
    f.height = h;
    f.descriptor = desc;
    f.color = [rgb](int, int) { return rgb; };
    return f;
  }
  TgaFixture Cornered(int w, int h, std::uint8_t desc) {
    TgaFixture f;
    f.width = w;
    f.height = h;
    f.descriptor = desc;
    f.color = [w, h](int x, int y) { return Corners(x, y, w, h); };
    return f;
  }

  QTemporaryDir folder;
  TandemCanvasPane pane;
};

TEST_F(ImageOpsTest, HeaderChecksRefuseInOrderAndChangeNothing) {
  ASSERT_EQ(Load(kViewLeft, Cornered(6, 5, 0), "good.tga"), 0);
  const TgaHeader before = pane.header;
  // Kept only to compare addresses: a refused load must leave the very same canvas object in
  // place.
  LRMemoryDC *canvas = pane.leftCanvas.get();

  TgaFixture colourMapped, compressed, deep, noWidth, noHeight, tooWide;
  colourMapped.colorMapType = 1;
  compressed.imageType = 10;
  deep.pixelDepth = 32;
  noWidth.width = 0;
  noHeight.height = 0;
  // Above the largest accepted width of 32767. This case writes just the header, because the size
  // is refused before any pixel is needed.
  tooWide.width = 40000;
  const struct {
    const char *what;
    std::string bytes;
    int result;
  } cases[] = {
      {"empty file", "", 2},
      {"colour map", colourMapped.Bytes(), 2},
      {"run-length", compressed.Bytes(), 2},
      {"32 bits", deep.Bytes(), 3},
      {"width 0", noWidth.Bytes(), 4},
      {"height 0", noHeight.Bytes(), 4},
      {"width above 32767", tooWide.Header(), 4},
      {"header cut before its descriptor",
       Cornered(6, 5, 0).Bytes().substr(0, 17), 0},
  };
  for (const auto &c : cases) {
    WriteBytes(Path("bad.tga"), c.bytes);
    pane.viewMode = kViewLeft;
    EXPECT_EQ(pane.LoadTGA(Path("bad.tga").c_str()), c.result) << c.what;
    // The accepted case replaces the header and the canvas, so it has to stay last in the table;
    // later cases would compare against outdated values.
    if (c.result == 0)
      continue;
    EXPECT_EQ(pane.header, before) << c.what;
    EXPECT_EQ(pane.leftHeader, before) << c.what;
    EXPECT_EQ(pane.leftCanvas.get(), canvas) << c.what;
    EXPECT_EQ(pane.imageWidth, 6) << c.what;
  }
  // A file that cannot be opened has a code of its own, 1.
  EXPECT_EQ(pane.LoadTGA(Path("missing.tga").c_str()), 1);
}

TEST_F(ImageOpsTest, FileEndingInsideTheHeaderIsReadAsEndingIn255s) {
  ASSERT_EQ(Load(kViewLeft, Cornered(6, 5, 0), "good.tga"), 0);
  const TgaHeader before = pane.header;
  const std::string full = Cornered(6, 5, 0).Bytes();
  // With 2 bytes the image type is missing, reads as 255 and gives 2. With 3 to 16 bytes the type
  // is right but the depth reads as 255 and gives 3. Up to 12 bytes the width would read as 0xFFFF
  // too, so a result of 3 rather than 4 shows that depth is judged before size.
  for (std::size_t length = 0; length < 18; ++length) {
    WriteBytes(Path("cut.tga"), full.substr(0, length));
    pane.viewMode = kViewRight;
    // Image type 255 until byte 2 is there, depth 255 until byte 16 is.
    const int expected = length < 3 ? 2 : length < 17 ? 3 : 0;
    EXPECT_EQ(pane.LoadTGA(Path("cut.tga").c_str()), expected) << length;
    if (expected != 0) {
      EXPECT_EQ(pane.header, before) << length;
    }
  }
  // Only the descriptor missing: it reads as 255, and no pixel follows.
  EXPECT_EQ(pane.rightHeader.imageDescriptor, 0xFF);
  // The size fields were complete, so the canvas gets its full size and its pixels read as black.
  EXPECT_EQ(pane.rightCanvas->Width(), 6);
  EXPECT_EQ(pane.rightCanvas->ReadPixel(5, 4), 0u);
}

// The sanitizers reserve more address space than any such limit allows.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ImageOpsTest, PictureTooLargeForTheMemoryIsRefused) {
  ASSERT_EQ(Load(kViewLeft, Cornered(6, 5, 0), "good.tga"), 0);
  // Just the header: 32767 x 32767 pixels, no pixel data.
  std::string huge = TgaFixture().Header();
  // Sizes are stored low byte first, so FF 7F is 0x7FFF, or 32767. That is the largest size the
  // header checks accept, which leaves the memory as the only reason to refuse.
  huge[12] = huge[14] = '\xFF';
  huge[13] = huge[15] = '\x7F';
  WriteBytes(Path("huge.tga"), huge);

  // Address space for what the process has now and a little more, but not
  // for the 4 GiB the picture needs.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  // Leaves 1 GiB of room beyond the present size. Only the soft limit is lowered, because an
  // unprivileged process could not raise the hard one again.
  tight.rlim_cur = ProcStatusBytes("VmSize") + (1ull << 30);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  pane.viewMode = kViewLeft;
  const int result = pane.LoadTGA(Path("huge.tga").c_str());
  // Lifted before anything is checked, so that neither a failure message nor a later test runs
  // short of memory.
  setrlimit(RLIMIT_AS, &saved);

  EXPECT_EQ(result, 4);
  EXPECT_EQ(pane.imageWidth, 6);
  EXPECT_EQ(pane.leftCanvas->Width(), 6);
}
#endif

TEST_F(ImageOpsTest, ColourMapTypesOtherThanOneAreAccepted) {
  TgaFixture f = Cornered(6, 5, 0);
  // Only the value 1 is refused; another one is accepted and kept in the header as it was read.
  f.colorMapType = 5;
  EXPECT_EQ(Load(kViewRight, f, "cmap5.tga"), 0);
  EXPECT_EQ(pane.rightHeader.colorMapType, 5);
}

TEST_F(ImageOpsTest, DescriptorPlacesRowsAndPixelsAreBlueGreenRed) {
  // Bit 0x20 says that the top row is stored first, so 0x00 and 0x08 are bottom first, 0x20 and
  // 0x30 top first. The other bits must not move a corner.
  for (std::uint8_t desc : {0x00, 0x20, 0x08, 0x30}) {
    ASSERT_EQ(Load(kViewLeft, Cornered(6, 5, desc), "c.tga"), 0);
    LRMemoryDC &c = *pane.leftCanvas;
    EXPECT_EQ(c.ReadPixel(0, 0), AsReadPixel(kRed)) << int(desc);
    EXPECT_EQ(c.ReadPixel(5, 0), AsReadPixel(kGreen)) << int(desc);
    EXPECT_EQ(c.ReadPixel(0, 4), AsReadPixel(kBlue)) << int(desc);
    EXPECT_EQ(c.ReadPixel(5, 4), AsReadPixel(0x123456)) << int(desc);
  }
}

TEST_F(ImageOpsTest, ImageIdIsSkipped) {
  TgaFixture f = Cornered(6, 5, 0x20);
  // The ID lies between header and pixels, which therefore start at byte 23 instead of 18.
  f.idLength = 5;
  ASSERT_EQ(Load(kViewLeft, f, "id.tga"), 0);
  EXPECT_EQ(pane.leftCanvas->ReadPixel(0, 0), AsReadPixel(kRed));
}

TEST_F(ImageOpsTest, ShortFileRepeatsThePreviousComponents) {
  TgaFixture f;
  f.width = 3;
  f.height = 1;
  f.descriptor = 0x20;
  f.color = [](int x, int) {
    return std::array<std::uint32_t, 3>{0x010203, 0x0A0B0C, 0x141516}[x];
  };
  std::string bytes = f.Bytes();
  bytes.pop_back(); // the third pixel's red
  WriteBytes(Path("short.tga"), bytes);
  pane.viewMode = kViewLeft;
  ASSERT_EQ(pane.LoadTGA(Path("short.tga").c_str()), 0);
  // The third pixel 0x141516 is stored as 16 15 14, and its last byte is gone. Red falls back to
  // the 0A of the pixel before it, while blue and green come from the file: 0x0A1516.
  EXPECT_EQ(pane.leftCanvas->ReadPixel(2, 0), AsReadPixel(0x0A1516));
}

TEST_F(ImageOpsTest, EachSideKeepsItsOwnPicture) {
  ASSERT_EQ(Load(kViewRight, Solid(320, 240, kBlue), "r.tga"), 0);
  pane.scrollX = 7;
  ASSERT_EQ(Load(kViewLeft, Solid(640, 480, kRed), "l.tga"), 0);
  EXPECT_EQ(pane.leftCanvas->Width(), 640);
  EXPECT_EQ(pane.imageWidth, 640);
  EXPECT_EQ(pane.imageHeight, 480);
  EXPECT_EQ(pane.rightCanvas->Width(), 320);
  EXPECT_EQ(pane.rightHeader.width, 320);
  // The shares shown are whole percentages, rounded down, of the picture loaded last: a view 320
  // wide would show 50 of 640.
  EXPECT_EQ(pane.hShown, pane.viewWidth * 100 / 640);
  EXPECT_EQ(pane.vShown, pane.viewHeight * 100 / 480);
  EXPECT_EQ(pane.scrollX, 7) << "loading keeps the offsets";
}

TEST_F(ImageOpsTest, ScreenEndsShowingWhatARowByRowCopyWouldShow) {
  pane.Widget()->resize(120, 90);
  pane.Widget()->show();
  // Compares the whole view with the canvas part that starts at (fromX, fromY). ReadPixel has red
  // in its low byte and the screen image has it in the high one; AsReadPixel swaps red and blue,
  // so it converts either way.
  auto shownIsCanvas = [&](LRMemoryDC &canvas, int fromX, int fromY) {
    const QImage screen = pane.ScreenImage();
    for (int y = 0; y < pane.viewHeight; ++y)
      for (int x = 0; x < pane.viewWidth; ++x)
        if (screen.pixel(x, y) !=
            (0xFF000000u | AsReadPixel(canvas.ReadPixel(fromX + x, fromY + y))))
          return false;
    return true;
  };
  TgaFixture picture = Cornered(300, 200, 0);
  // Neighbouring pixels differ, so a copy that is off by a single row or column is noticed.
  picture.color = [](int x, int y) {
    return static_cast<std::uint32_t>(x << 16 | y << 8 | ((x ^ y) & 0xFF));
  };
  // The first picture brings the scroll bars, which settle the view's size.
  ASSERT_EQ(Load(kViewRight, picture, "r.tga"), 0);
  // Lets the pending resize and paint events run, so that viewWidth and viewHeight are final
  // before the offsets are set.
  QApplication::processEvents();
  pane.scrollX = 30;
  pane.scrollY = 40;
  ASSERT_EQ(Load(kViewLeft, picture, "l.tga"), 0);
  EXPECT_TRUE(shownIsCanvas(*pane.leftCanvas, 30, 40));
  pane.viewMode = kViewAnaglyph;
  ASSERT_EQ(pane.Make3D(), 0);
  // Compared from (0, 0) although the offsets were 30 and 40, because a successful Make3D sets
  // them back.
  EXPECT_TRUE(shownIsCanvas(*pane.anaglyphCanvas, 0, 0));
}

TEST_F(ImageOpsTest, GrowingTheViewShowsThePictureInTheNewPart) {
  pane.Widget()->resize(120, 90);
  pane.Widget()->show();
  TgaFixture picture = Cornered(400, 300, 0);
  picture.color = [](int x, int y) {
    return static_cast<std::uint32_t>(x << 16 | y << 8 | 0x40);
  };
  ASSERT_EQ(Load(kViewLeft, picture, "l.tga"), 0);
  QApplication::processEvents();
  // Both sizes grow in width and height but stay below 400 x 300, so the new bottom-right corner
  // always lies inside the picture and was not visible before.
  for (QSize size : {QSize(200, 150), QSize(320, 260)}) {
    pane.Widget()->resize(size);
    QApplication::processEvents();
    const QImage screen = pane.ScreenImage();
    ASSERT_EQ(pane.viewWidth, screen.width());
    const int x = pane.viewWidth - 1, y = pane.viewHeight - 1;
    EXPECT_EQ(screen.pixel(x, y),
              0xFF000000u | AsReadPixel(pane.leftCanvas->ReadPixel(x, y)))
        << "bottom-right corner of a " << pane.viewWidth << " x "
        << pane.viewHeight << " view";
  }
}

// The code is 2 while nothing is loaded, and 1 both when only the left side is there and when the
// heights differ by one row (48 and 49).
TEST_F(ImageOpsTest, MakeRefusesMissingOrMismatchedPicturesAndChangesNothing) {
  LRMemoryDC *before = pane.anaglyphCanvas.get();
  EXPECT_EQ(pane.Make3D(), 2);
  ASSERT_EQ(Load(kViewLeft, Solid(64, 48, kRed), "l.tga"), 0);
  EXPECT_EQ(pane.Make3D(), 1);
  ASSERT_EQ(Load(kViewRight, Solid(64, 49, kRed), "r.tga"), 0);
  EXPECT_EQ(pane.Make3D(), 1);
  EXPECT_EQ(pane.anaglyphCanvas.get(), before);
}

// Red comes from the left picture, green and blue from the right one. Coloured at -50, red 255
// gives 205 (CD), green 30 stops at 0 and blue 60 gives 10 (0A). At +50, red stops at 255, green
// gives 80 (50) and blue 110 (6E). Where no left pixel falls, red is 0 even when brightness is
// raised.
TEST_F(ImageOpsTest, MakeBuildsBothKindsWithShiftAndBrightness) {
  const std::uint32_t rightColor = 0x001E3C; // (0, 30, 60)
  const struct {
    const char *what;
    int dx, dy, brightness, colored;
    std::uint32_t shifted; // where the left sample is present
    std::uint32_t uncovered;
  } cases[] = {
      {"monochrome", 0, 0, 0, 0, 0x521C1C, 0x521C1C},
      {"mono shifted", 5, 2, 0, 0, 0x521C1C, 0x001C1C},
      {"mono, any value but 1", -2, 0, 0, 2, 0x521C1C, 0x001C1C},
      {"coloured darker", 5, 2, -50, 1, 0xCD000A, 0x00000A},
      {"coloured lighter", -3, -1, 50, 1, 0xFF506E, 0x00506E},
  };
  ASSERT_EQ(Load(kViewLeft, Solid(16, 8, kRed), "l.tga"), 0);
  ASSERT_EQ(Load(kViewRight, Solid(16, 8, rightColor), "r.tga"), 0);
  for (const auto &c : cases) {
    alignSettings.dx = c.dx;
    alignSettings.dy = c.dy;
    alignSettings.brightness = c.brightness;
    alignSettings.colored = c.colored;
    // Any offset other than 0 will do; it shows that Make3D resets it.
    pane.scrollX = 3;
    ASSERT_EQ(pane.Make3D(), 0) << c.what;
    EXPECT_EQ(pane.scrollX, 0) << c.what;
    LRMemoryDC &a = *pane.anaglyphCanvas;
    ASSERT_EQ(a.Width(), 16);
    ASSERT_EQ(a.Height(), 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        // The left picture moves by (dx, dy): with dx 5, columns 0 to 4 have no left pixel and
        // columns 5 to 15 have one.
        const bool present =
            x - c.dx >= 0 && x - c.dx < 16 && y - c.dy >= 0 && y - c.dy < 8;
        ASSERT_EQ(a.ReadPixel(x, y),
                  AsReadPixel(present ? c.shifted : c.uncovered))
            << c.what << " at " << x << "," << y;
      }
  }
}

TEST_F(ImageOpsTest, ShiftTakesTheLeftPixelFromTheShiftedPosition) {
  ASSERT_EQ(Load(kViewLeft, Cornered(16, 8, 0x20), "l.tga"), 0);
  ASSERT_EQ(Load(kViewRight, Solid(16, 8, kWhite), "r.tga"), 0);
  alignSettings.colored = 1;
  alignSettings.dx = 5;
  alignSettings.dy = 2;
  ASSERT_EQ(pane.Make3D(), 0);
  // Anaglyph pixel (5, 2) takes left pixel (5 - 5, 2 - 2), the red corner. One column to the left
  // would need x = -1, which does not exist, so its red is 0.
  EXPECT_EQ(pane.anaglyphCanvas->ReadPixel(5, 2) & 0xFF, 0xFFu)
      << "left (0, 0) is red";
  EXPECT_EQ(pane.anaglyphCanvas->ReadPixel(4, 2) & 0xFF, 0u);
  // Shifts of 16 and -16 are the first that move a 16-wide picture out completely. For INT32_MIN
  // the difference x - dx no longer fits into an int, yet the result must be the same: no red
  // anywhere.
  for (int dx : {16, -16, 1 << 30, INT32_MIN}) {
    alignSettings.dx = dx;
    ASSERT_EQ(pane.Make3D(), 0) << dx;
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(pane.anaglyphCanvas->ReadPixel(x, 3) & 0xFF, 0u) << dx;
  }
}

class SaveTest : public ImageOpsTest {
protected:
  // A built anaglyph of a w x h pair whose colours name their position.
  void Build(int w, int h, std::uint8_t desc) {
    // The right picture carries x in green and y in blue, both modulo 256, so (300, 40) becomes
    // green 44 and blue 40. It is loaded last, which makes its header the one that SaveTGA writes.
    TgaFixture left = Cornered(w, h, desc);
    TgaFixture right = left;
    right.color = [](int x, int y) {
      return static_cast<std::uint32_t>((x & 0xFF) << 8 | (y & 0xFF));
    };
    ASSERT_EQ(Load(kViewLeft, left, "l.tga"), 0);
    ASSERT_EQ(Load(kViewRight, right, "r.tga"), 0);
    alignSettings.colored = 1;
    ASSERT_EQ(pane.Make3D(), 0);
  }
  // The blue, green, red bytes of the anaglyph's pixel (x, y).
  std::string Pixel(int x, int y) {
    // ReadPixel has blue in bits 16 to 23 and red in the low byte, while the file stores blue
    // first.
    const unsigned c = pane.anaglyphCanvas->ReadPixel(x, y);
    return {static_cast<char>(c >> 16 & 0xFF), static_cast<char>(c >> 8 & 0xFF),
            static_cast<char>(c & 0xFF)};
  }
};

TEST_F(SaveTest, WholePictureKeepsHeaderAndRowOrder) {
  for (std::uint8_t desc : {0x20, 0x00}) {
    Build(640, 480, desc);
    ASSERT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 0);
    const std::string file = ReadBytes(Path("out.tga"));
    // 18 + 3 * 640 * 480.
    ASSERT_EQ(file.size(), 921618u);
    const std::string loaded = ReadBytes(Path("r.tga"));
    EXPECT_EQ(file[0], 0);
    // Everything after the ID length is taken over from the file loaded last.
    EXPECT_EQ(file.substr(1, 17), loaded.substr(1, 17));
    // Descriptor 0 keeps the bottom row first, so the file begins with row 479.
    EXPECT_EQ(file.substr(18, 3), Pixel(0, desc ? 0 : 479)) << int(desc);
    EXPECT_EQ(file.substr(file.size() - 3), Pixel(639, desc ? 479 : 0));
  }
}

TEST_F(SaveTest, CropsToTheOverlapOfTheShiftedPictures) {
  const struct {
    int dx, dy;
    int columns, rows;
    int firstX, firstY, lastX, lastY; // first and last pixel written
  } cases[] = {
      {5, 0, 635, 480, 5, 0, 639, 479},  {-5, 0, 635, 480, 0, 0, 634, 479},
      {0, 3, 640, 477, 0, 3, 639, 479},  {0, -3, 640, 477, 0, 0, 639, 476},
      {5, -3, 635, 477, 5, 0, 639, 476},
  };
  // Built once, without a shift. SaveTGA reads dx and dy when it is called, so the cases change
  // only the cropping and the expected pixels stay those of one anaglyph.
  Build(640, 480, 0x20);
  for (const auto &c : cases) {
    alignSettings.dx = c.dx;
    alignSettings.dy = c.dy;
    ASSERT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 0);
    const std::string file = ReadBytes(Path("out.tga"));
    EXPECT_EQ(Word(file, 12), c.columns);
    EXPECT_EQ(Word(file, 14), c.rows);
    ASSERT_EQ(file.size(), 18u + 3u * c.columns * c.rows);
    EXPECT_EQ(file.substr(18, 3), Pixel(c.firstX, c.firstY));
    EXPECT_EQ(file.substr(file.size() - 3), Pixel(c.lastX, c.lastY));
    // Rows follow each other without padding: with 635 columns the second one starts at byte 18 +
    // 1905 = 1923.
    EXPECT_EQ(file.substr(18 + 3 * c.columns, 3),
              Pixel(c.firstX, c.firstY + 1));
  }
}

TEST_F(SaveTest, EchoesOddHeaderFieldsAndDropsTheImageId) {
  TgaFixture f = Cornered(8, 4, 0x20);
  f.idLength = 7;
  f.xOrigin = 0xFFFF;
  ASSERT_EQ(Load(kViewLeft, f, "l.tga"), 0);
  ASSERT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 0);
  const std::string file = ReadBytes(Path("out.tga"));
  EXPECT_EQ(file[0], 0);
  EXPECT_EQ(Word(file, 8), 0xFFFF);
  // The 7 ID bytes are not written, and the ID length in byte 0 is 0 to match: 18 + 96 = 114
  // bytes.
  ASSERT_EQ(file.size(), 18u + 3 * 8 * 4);
  // No anaglyph was built for this picture: the 400 x 400 start canvas is
  // white.
  EXPECT_EQ(file.substr(18, 3), std::string(3, '\xFF'));
}

// The size comes from the loaded picture, the pixels from the 400 x 400 start canvas, since no
// anaglyph was built. Columns from 400 and rows from 400 lie outside it and must be written as
// white too.
TEST_F(SaveTest, PicturesLargerThanTheAnaglyphSaveWhiteOutsideIt) {
  ASSERT_EQ(Load(kViewLeft, Solid(640, 480, kRed), "l.tga"), 0);
  ASSERT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 0);
  const std::string file = ReadBytes(Path("out.tga"));
  EXPECT_EQ(file.find_first_not_of('\xFF', 18), std::string::npos);
}

TEST_F(SaveTest, NothingLoadedWritesAnEmptyHeaderUnlessShifted) {
  // With nothing loaded, width and height are 0, which still saves as a header of zeros. A shift
  // of 1 leaves less than nothing of that width, and the result is 2 without a file.
  ASSERT_EQ(pane.SaveTGA(Path("empty.tga").c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("empty.tga")), std::string(18, '\0'));
  alignSettings.dx = 1;
  EXPECT_EQ(pane.SaveTGA(Path("shifted.tga").c_str()), 2);
  EXPECT_FALSE(std::filesystem::exists(Path("shifted.tga")));
}

TEST_F(SaveTest, NoOverlapWritesNothingAndKeepsTheOldFile) {
  Build(64, 48, 0);
  WriteBytes(Path("out.tga"), "old");
  // 64 and 48 equal the picture's size, so the overlap is exactly empty; -100 goes beyond it.
  for (auto [dx, dy] : {std::pair{64, 0}, {-64, 0}, {0, 48}, {0, -100}}) {
    alignSettings.dx = dx;
    alignSettings.dy = dy;
    EXPECT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 2) << dx << "," << dy;
  }
  EXPECT_EQ(ReadBytes(Path("out.tga")), "old");
  // The three are l.tga, r.tga and the old out.tga.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
      << "no temporary file is left behind";
}

TEST_F(SaveTest, SecondSaveReplacesTheFirstCompletely) {
  Build(64, 48, 0);
  ASSERT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 0);
  // Leaves 4 of the 64 columns, so the second file has 594 bytes against 9234 before. Any
  // remainder of the first would show in the size.
  alignSettings.dx = 60;
  ASSERT_EQ(pane.SaveTGA(Path("out.tga").c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("out.tga")).size(), 18u + 3 * 4 * 48);
}

TEST_F(SaveTest, UnwritableTargetsAreRefusedAndLeftAlone) {
  Build(64, 48, 0);
  EXPECT_EQ(pane.SaveTGA(Path("no/such/folder/out.tga").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("no")));
  WriteBytes(Path("locked.tga"), "keep");
  // The folder stays writable, so renaming a new file over this one would succeed. The result 1
  // shows that the file's own permission is respected.
  ASSERT_EQ(chmod(Path("locked.tga").c_str(), 0444), 0);
  EXPECT_EQ(pane.SaveTGA(Path("locked.tga").c_str()), 1);
  EXPECT_EQ(ReadBytes(Path("locked.tga")), "keep");
}

} // namespace
