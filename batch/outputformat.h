#ifndef BATCH_OUTPUTFORMAT_H
#define BATCH_OUTPUTFORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The kinds of picture file the batch tool writes; what it knows of each is
// its row of the table of writers (writertable.h), which these read.
enum class OutputFormat { kTga, kPng, kJpeg, kMpo, kJps, kWebp, kGif };

// The format a file name asks for by its extension (.tga, .png, .jpg,
// .jpeg, in any case); none for any other name.
std::optional<OutputFormat> FormatOfName(std::string_view path);
// The format a --format value names: its name (tga, png, jpeg) or one of
// its extensions (jpg), in any case.
std::optional<OutputFormat> FormatNamed(std::string_view name);
// The extension a file of the format is given, with its dot.
std::string ExtensionOf(OutputFormat format);
// The format's name as the tool's messages give it: TGA, PNG or JPEG.
const char *NameOf(OutputFormat format);
// The name with its article, as it is said: "a TGA", "an MPO".
std::string NameWithArticle(OutputFormat format);
// The most pixels a side of a picture written in the format may have.
std::int64_t MaxSideOf(OutputFormat format);
// Whether the format's pictures are JPEG ones, which --quality and
// --subsampling set: JPEG, and the MPO and JPS files made of them.
bool EncodesJpeg(OutputFormat format);
// What messages list: "tga, png or jpeg", and ".tga, .png, .jpg or .jpeg".
std::string FormatNames();
std::string ExtensionNames();

#endif
