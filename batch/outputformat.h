#ifndef BATCH_OUTPUTFORMAT_H
#define BATCH_OUTPUTFORMAT_H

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

#endif
