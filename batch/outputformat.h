#ifndef BATCH_OUTPUTFORMAT_H
#define BATCH_OUTPUTFORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The kinds of picture file the batch tool writes.
enum class OutputFormat { kTga, kPng, kJpeg };

// The format a file name asks for by its extension (.tga, .png, .jpg,
// .jpeg, in any case); none for any other name.
std::optional<OutputFormat> FormatOfName(std::string_view path);
// The format a --format value names: tga, png, jpeg or jpg.
std::optional<OutputFormat> FormatNamed(std::string_view name);
// The extension a file of the format is given, with its dot.
const char *ExtensionOf(OutputFormat format);
// The format's name as the tool's messages give it: TGA, PNG or JPEG.
const char *NameOf(OutputFormat format);
// The most pixels a side of a picture written in the format may have: a TGA
// file's sides are signed 16-bit numbers, libjpeg writes up to 65500 (a
// little under the 65535 that the JPEG frame header holds), and a PNG's are
// 31-bit numbers.
std::int64_t MaxSideOf(OutputFormat format);

#endif
