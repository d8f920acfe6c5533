#include "batch/outputformat.h"

#include <strings.h>

namespace {

struct FormatName {
  const char *name;
  OutputFormat format;
};

// clang-format off
constexpr FormatName kNames[] = {
  {"tga",  OutputFormat::kTga},
  {"png",  OutputFormat::kPng},
  {"jpg",  OutputFormat::kJpeg},
  {"jpeg", OutputFormat::kJpeg},
};
// clang-format on

bool SameIgnoringCase(std::string_view a, const char *b) {
  return a.size() == std::string_view(b).size() &&
         strncasecmp(a.data(), b, a.size()) == 0;
}

} // namespace

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  for (const FormatName &known : kNames)
    if (SameIgnoringCase(name, known.name))
      return known.format;
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos ||
      (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  return FormatNamed(path.substr(dot + 1));
}

const char *ExtensionOf(OutputFormat format) {
  switch (format) {
  case OutputFormat::kPng:
    return ".png";
  case OutputFormat::kJpeg:
    return ".jpg";
  case OutputFormat::kTga:
    break;
  }
  return ".tga";
}
