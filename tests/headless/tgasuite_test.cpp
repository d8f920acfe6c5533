/*
 * Runs a folder of TGA files through header parsing, the header check and decoding, and compares
 * the results with a manifest and with Pillow. For each manifest entry the parsed fields and the
 * outcome's code must match; a file that passes the check is decoded, and one marked ACCEPT must
 * also equal Pillow's picture once ours is rearranged to its row and column order. A second test
 * cuts one known file at three places and checks how the lost pixels are filled.
 */
#include "image/tgacodec.h"
#include "tests/support/filebytes.h"
#include "tests/support/tgadecode.h"
#include "tests/support/tgafile.h"
#include "tests/support/tgamanifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string &kSuite = TgaSuiteFolder();

// The manifest shows 16-bit fields unsigned.
std::map<std::string, unsigned> Fields(const TgaHeader &h) {
  // A stored 0xFFFF is -1 as int16_t; going through uint16_t gives 65535, where sign extension
  // would give 4294967295.
  const auto u16 = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
  return {{"idLength", h.idLength},
          {"colorMapType", h.colorMapType},
          {"imageType", h.imageType},
          {"colorMapFirst", u16(h.colorMapFirst)},
          {"colorMapLength", u16(h.colorMapLength)},
          {"colorMapEntrySize", h.colorMapEntrySize},
          {"width", u16(h.width)},
          {"height", u16(h.height)},
          {"pixelDepth", h.pixelDepth},
          {"imageDescriptor", h.imageDescriptor}};
}

// The script writes width and height as four little-endian bytes each, then R, G, B bytes per
// pixel. False means no usable picture came back.
bool DecodeWithPillow(const std::string &path, Picture &picture) {
  const std::string command =
      "/usr/bin/python3 -c \"from PIL import Image; import sys; "
      "im=Image.open(sys.argv[1]).convert('RGB'); "
      "sys.stdout.buffer.write(im.size[0].to_bytes(4,'little')+"
      "im.size[1].to_bytes(4,'little')+im.tobytes())\" '" +
      path + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return false;
  std::string out;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    out.append(chunk, got);
  if (pclose(pipe) != 0 || out.size() < 8)
    return false;
  const auto *b = reinterpret_cast<const std::uint8_t *>(out.data());
  // The fourth byte of each size is left out: TGA sides are 16-bit, so it is zero.
  picture.width = b[0] | b[1] << 8 | b[2] << 16;
  picture.height = b[4] | b[5] << 8 | b[6] << 16;
  // An exact size keeps the triples below inside the buffer; 3ull keeps the product from
  // overflowing int.
  if (out.size() != 8 + 3ull * picture.width * picture.height)
    return false;
  picture.pixels.clear();
  for (std::size_t i = 8; i < out.size(); i += 3)
    picture.pixels.push_back(vPackPixel(b[i], b[i + 1], b[i + 2]));
  return true;
}

// Pillow puts the top row first only when descriptor bit 0x20 is set and
// mirrors columns when bit 0x10 is; we put the top row first for any non-zero
// descriptor and never mirror. Returns our picture laid out as Pillow's.
Picture AsPillowPlacesIt(const Picture &ours, std::uint8_t descriptor) {
  // Rows flip only where the two rules disagree: 0x00 and 0x20 give no flip, 0x08 does.
  const bool flipRows = (descriptor != 0) != ((descriptor & 0x20) != 0);
  const bool mirror = (descriptor & 0x10) != 0;
  Picture placed = ours;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x)
      placed.At(mirror ? ours.width - 1 - x : x,
                flipRows ? ours.height - 1 - y : y) = ours.At(x, y);
  return placed;
}

TEST(TgaSuiteTest, EveryFileGetsItsVerdictAndAcceptedOnesMatchPillow) {
  const std::vector<TgaSuiteEntry> entries = ReadTgaManifest();
  std::size_t files = 0;
  for (const auto &f : std::filesystem::recursive_directory_iterator(kSuite))
    files += f.is_regular_file() && f.path().extension() == ".tga";
  ASSERT_GT(files, 0u) << "no corpus at " << kSuite;
  // A file missing from the manifest would otherwise go untested unnoticed.
  EXPECT_EQ(entries.size(), files);

  for (const TgaSuiteEntry &e : entries) {
    SCOPED_TRACE(e.path + ": " + e.verdict);
    const std::string file = ReadBytes(kSuite + e.path);
    ASSERT_FALSE(file.empty());
    const TgaHeader h = ParseTgaHeader(
        reinterpret_cast<const std::uint8_t *>(file.data()), file.size());

    std::istringstream shown(e.header);
    const std::map<std::string, unsigned> fields = Fields(h);
    for (std::string pair; shown >> pair;) {
      const std::size_t eq = pair.find('=');
      // Base 0 takes decimal and 0x values alike; at() throws on a field name that Fields lacks.
      EXPECT_EQ(fields.at(pair.substr(0, eq)),
                std::stoul(pair.substr(eq + 1), nullptr, 0))
          << pair;
    }

    const Outcome outcome = CheckTgaHeader(h);
    EXPECT_EQ(CodeOf(outcome), TgaVerdictCode(e.verdict));
    if (outcome != Outcome::kOk)
      continue;
    // Decoded before the verdict is looked at, so files that pass the header check without being
    // marked ACCEPT are still decoded, just not compared.
    const Picture ours = DecodeTga(file);
    if (e.verdict != "ACCEPT")
      continue;
    Picture pillow;
    ASSERT_TRUE(DecodeWithPillow(kSuite + e.path, pillow))
        << "Pillow could not decode it (needs /usr/bin/python3 and "
           "python3-pil)";
    EXPECT_TRUE(AsPillowPlacesIt(ours, h.imageDescriptor) == pillow);
  }
}

TEST(TgaSuiteTest, CutFilesRepeatThePreviousPixel) {
  const std::string full = ReadBytes(kSuite + "image-rs/testsuite/utc24.tga");
  ASSERT_EQ(full.size(), 62007u);
  const std::size_t pixelStart = TgaFile(full).PixelStart();
  const int side = 128;
  const Picture whole = DecodeTga(full);

  // Rows are stored bottom-up, so the last stored pixel is (127, 0).
  Picture lastRedMissing = whole;
  const vPixel last = whole.At(side - 1, 0);
  // One byte short, the last pixel keeps its blue and green, which are stored first, and takes red
  // from its neighbour (126, 0).
  lastRedMissing.At(side - 1, 0) = vPackPixel(
      vPixelRed(whole.At(side - 2, 0)), vPixelGreen(last), vPixelBlue(last));
  EXPECT_TRUE(DecodeTga(full.substr(0, pixelStart + 3 * side * side - 1)) ==
              lastRedMissing);

  Picture halfRows = whole;
  // Half the pixel data is 64 rows of 384 bytes, filling y 127 down to 64. The last pixel read is
  // (127, 64), and it fills rows 0 to 63.
  for (int y = 0; y < side / 2; ++y)
    for (int x = 0; x < side; ++x)
      halfRows.At(x, y) = whole.At(side - 1, side / 2);
  EXPECT_TRUE(DecodeTga(full.substr(0, pixelStart + 3 * side * side / 2)) ==
              halfRows);

  Picture black = whole;
  std::fill(black.pixels.begin(), black.pixels.end(), vPackPixel(0, 0, 0));
  // Twenty bytes are the 18-byte header and two more, too few for a pixel, so there is none to
  // repeat and the picture is black.
  EXPECT_TRUE(DecodeTga(full.substr(0, 20)) == black);
}

} // namespace
