// The table of writers: each format's names, limits and writer, as every
// choice of a writer reads them, and the conflicts it names.

#include "batch/writertable.h"

#include "batch/picturesaver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

// Checks the table of writers from both directions: a list of expected values written out by hand
// is compared with the rows, and format names, extensions and file names are led back to their
// formats. The refusal texts are compared word for word, first for real rows, then for a copied
// row narrowed to a few layouts and methods. Layout names get the same round trip at the end.
// Upper supplies the capital spellings that show format lookups to ignore case.
std::string Upper(std::string text) {
  // std::toupper is defined for EOF and unsigned char values alone, so a negative char must be
  // converted first.
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(WriterTableTest, EveryFormatIsOneRowThatItsNamesLeadTo) {
  const struct {
    OutputFormat format;
    const char *name;
    const char *extension;
    std::int64_t maxSide;
    bool keepsMetadata;
    // Writers of both eyes lay them out themselves and take no --layout
    // but the default.
    bool ownLayout;
    // MPO has 2, a picture for each eye; JPS has 1, since both eyes share a single picture.
    int pictures;
    // Holds the wiggle, and nothing else.
    bool animated;
  } formats[] = {
      {OutputFormat::kTga, "TGA", ".tga", 32767, false, false, 1, false},
      {OutputFormat::kPng, "PNG", ".png", 2147483647, true, false, 1, false},
      {OutputFormat::kJpeg, "JPEG", ".jpg", 65500, true, false, 1, false},
      {OutputFormat::kMpo, "MPO", ".mpo", 65500, true, true, 2, false},
      {OutputFormat::kJps, "JPS", ".jps", 65500, true, true, 1, false},
      {OutputFormat::kWebp, "WebP", ".webp", 16383, true, false, 1, true},
      {OutputFormat::kGif, "GIF", ".gif", 65535, false, false, 1, true},
  };
  // Stops the test before row 0 is read from an empty table, and makes a new row fail here until
  // it has an entry in `formats`.
  ASSERT_EQ(Writers().size(), std::size(formats));
  EXPECT_EQ(Writers()[0].format, OutputFormat::kTga);
  // Shared by all formats, so an extension claimed by two of them, or listed twice by one, fails
  // to insert below.
  std::set<std::string> extensions;
  for (const auto &f : formats) {
    SCOPED_TRACE(f.name);
    const WriterInfo &writer = WriterOf(f.format);
    EXPECT_EQ(writer.format, f.format);
    EXPECT_STREQ(NameOf(f.format), f.name);
    EXPECT_EQ(ExtensionOf(f.format), f.extension);
    EXPECT_EQ(MaxSideOf(f.format), f.maxSide);
    // Every still format is written as its rows are made.
    if (!f.animated) {
      EXPECT_FALSE(WrittenWhole(f.format));
    }
    // One way of writing each, and its encoder's memory.
    EXPECT_EQ((writer.writeRows != nullptr) + (writer.writeWhole != nullptr) +
                  (writer.writeFrames != nullptr),
              1);
    // With exactly one of the three pointers set, this also means that WebP and GIF have neither
    // writeRows nor writeWhole.
    EXPECT_EQ(writer.writeFrames != nullptr, f.animated);
    EXPECT_NE(writer.encoderBytes, nullptr);
    EXPECT_EQ(writer.keepsMetadata, f.keepsMetadata);
    EXPECT_EQ(FormatNamed(writer.formatName), f.format);
    EXPECT_EQ(FormatNamed(Upper(writer.formatName)), f.format);
    for (const char *extension : writer.extensions) {
      // Slots a format leaves unused are null; the others hold the extension without its dot.
      if (!extension)
        continue;
      EXPECT_TRUE(extensions.insert(extension).second) << extension;
      EXPECT_EQ(FormatNamed(extension), f.format);
      // The dot in the folder's name must not be taken for the start of the extension.
      EXPECT_EQ(FormatOfName(std::string("dir.x/a.") + extension), f.format);
      EXPECT_EQ(FormatOfName("A." + Upper(extension)), f.format);
    }
    EXPECT_EQ(writer.ownLayout != nullptr, f.ownLayout);
    EXPECT_EQ(writer.pictures, f.pictures);
    EXPECT_EQ(EncodesJpeg(f.format), f.format == OutputFormat::kJpeg ||
                                         f.format == OutputFormat::kMpo ||
                                         f.format == OutputFormat::kJps);
    for (const StereoLayoutEntry &layout : StereoLayouts())
      for (const AnaglyphMethodEntry &method : AnaglyphMethods()) {
        // The method plays no part here. MPO and JPS take the anaglyph alone; for the others both
        // sides must agree: WebP with wiggle is true == true, PNG with rows false == false, both
        // held, while PNG with wiggle is true == false and refused.
        const bool held =
            f.ownLayout
                ? layout.layout == StereoLayout::kAnaglyph
                : (layout.layout == StereoLayout::kWiggle) == f.animated;
        EXPECT_EQ(WhyNotAccepted(writer, layout.layout, method.method).empty(),
                  held)
            << layout.name << " " << method.name;
      }
  }
  // An MPO file holds the left eye's picture, then the right eye's; a JPS
  // file the two side by side, cross-eyed unless they are parallel.
  const struct {
    OutputFormat format;
    JpsOrder order;
    StereoLayout laid;
  } layouts[] = {
      {OutputFormat::kMpo, JpsOrder::kCrossEyed, StereoLayout::kOverUnder},
      {OutputFormat::kMpo, JpsOrder::kParallel, StereoLayout::kOverUnder},
      {OutputFormat::kJps, JpsOrder::kCrossEyed, StereoLayout::kCrossEyed},
      {OutputFormat::kJps, JpsOrder::kParallel, StereoLayout::kSideBySide},
      {OutputFormat::kJpeg, JpsOrder::kParallel, StereoLayout::kRows},
      {OutputFormat::kPng, JpsOrder::kCrossEyed, StereoLayout::kRows},
  };
  // Rows is asked for each time, so a format that lays the eyes out itself shows by answering
  // something else; JPEG and PNG give rows back whatever the order.
  for (const auto &l : layouts)
    EXPECT_EQ(LayoutWritten(l.format, StereoLayout::kRows, l.order), l.laid)
        << NameOf(l.format);
  // The ending of the message depends on the writer: one with its own layout, a still one and an
  // animated one each get their own wording.
  EXPECT_EQ(WhyNotAccepted(WriterOf(OutputFormat::kMpo),
                           StereoLayout::kSideBySide, AnaglyphMethod::kGray),
            "--layout sbs cannot be written as MPO, which lays the eyes out "
            "itself");
  EXPECT_EQ(WhyNotAccepted(WriterOf(OutputFormat::kPng), StereoLayout::kWiggle,
                           AnaglyphMethod::kGray),
            "--layout wiggle cannot be written as PNG");
  EXPECT_EQ(WhyNotAccepted(WriterOf(OutputFormat::kWebp),
                           StereoLayout::kSideBySide, AnaglyphMethod::kGray),
            "--layout sbs cannot be written as WebP, which holds the wiggle "
            "only");
  // In turn: an unknown extension, no dot, a dot in the folder's part only, nothing after the last
  // dot, and a bare extension that is no file name's ending.
  for (const char *name : {"a.bmp", "a", "a.tga/b", ".tga.", "tga"})
    EXPECT_FALSE(FormatOfName(name).has_value()) << name;
  // A format's name must match whole and without a dot, so neither "tgaa" nor ".png" is found.
  for (const char *name : {"", "tgaa", "tif", ".png"})
    EXPECT_FALSE(FormatNamed(name).has_value()) << name;
  EXPECT_EQ(FormatNames(), "tga, png, jpeg, mpo, jps, webp or gif");
  EXPECT_EQ(ExtensionNames(),
            ".tga, .png, .jpg, .jpeg, .mpo, .jps, .webp or .gif");
  // A TGA file's size is known before it is written: its header and pixels.
  EXPECT_EQ(WriterOf(OutputFormat::kTga).fileSize(7, 5), 18u + 3 * 7 * 5);
  // A null fileSize means the size is not known beforehand, so callers must test the pointer
  // before they call it.
  EXPECT_EQ(WriterOf(OutputFormat::kPng).fileSize, nullptr);
}

// A writer that holds only some layouts and methods names the first thing
// it cannot hold; an anaglyph's method matters in the anaglyph alone.
TEST(WriterTableTest, WhatAWriterCannotHoldIsNamed) {
  // A copy, so that the changes below leave the table's own TGA row as the other tests expect it.
  WriterInfo writer = WriterOf(OutputFormat::kTga);
  writer.name = "PAIR";
  writer.layouts = {StereoLayout::kAnaglyph, StereoLayout::kSideBySide};
  writer.methods = {AnaglyphMethod::kGray, AnaglyphMethod::kColor};
  const struct {
    StereoLayout layout;
    AnaglyphMethod method;
    const char *why;
  } cases[] = {
      {StereoLayout::kAnaglyph, AnaglyphMethod::kGray, ""},
      {StereoLayout::kAnaglyph, AnaglyphMethod::kColor, ""},
      {StereoLayout::kAnaglyph, AnaglyphMethod::kDubois,
       "--method dubois cannot be written as PAIR"},
      {StereoLayout::kSideBySide, AnaglyphMethod::kDubois, ""},
      {StereoLayout::kRows, AnaglyphMethod::kGray,
       "--layout rows cannot be written as PAIR"},
      {StereoLayout::kOverUnderHalf, AnaglyphMethod::kOptimized,
       "--layout over-under-half cannot be written as PAIR"},
  };
  // Over-under-half with optimized is in neither list, yet the layout is what gets named.
  for (const auto &c : cases)
    EXPECT_EQ(WhyNotAccepted(writer, c.layout, c.method), c.why)
        << StereoLayoutName(c.layout) << " " << AnaglyphMethodName(c.method);
}

TEST(WriterTableTest, LayoutNamesLeadToTheirLayouts) {
  ASSERT_EQ(StereoLayouts().size(), 9u);
  EXPECT_EQ(StereoLayouts()[0].layout, StereoLayout::kAnaglyph);
  for (const StereoLayoutEntry &entry : StereoLayouts()) {
    EXPECT_EQ(StereoLayoutNamed(entry.name), entry.layout);
    EXPECT_STREQ(StereoLayoutName(entry.layout), entry.name);
  }
  // Unlike format names, layout names are matched with their case; a space for the hyphen or a
  // mere part of a name fails too.
  for (const char *name : {"", "SBS", "sbs half", "half", "row"})
    EXPECT_FALSE(StereoLayoutNamed(name).has_value()) << '"' << name << '"';
  EXPECT_EQ(StereoLayoutNames(), "anaglyph, sbs, cross, over-under, sbs-half, "
                                 "over-under-half, rows, columns or wiggle");
}

} // namespace
