#include "batch/outputformat.h"

#include <strings.h>

namespace {

struct FormatName {
  const char *name;
  OutputFormat format;
};

struct FormatFacts {
  const char *extension;
  const char *name;
  std::int64_t maxSide;
};

// clang-format off
constexpr FormatName kNames[] = {
  {"tga",  OutputFormat::kTga},
  {"png",  OutputFormat::kPng},
  {"jpg",  OutputFormat::kJpeg},
  {"jpeg", OutputFormat::kJpeg},
};
// clang-format on

FormatFacts FactsOf(OutputFormat format) {
  switch (format) {
  case OutputFormat::kPng:
    return {".png", "PNG", 2147483647};
  case OutputFormat::kJpeg:
    return {".jpg", "JPEG", 65500};
  case OutputFormat::kTga:
    break;
  }
  return {".tga", "TGA", 32767};
}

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
  return FactsOf(format).extension;
}

const char *NameOf(OutputFormat format) { return FactsOf(format).name; }

std::int64_t MaxSideOf(OutputFormat format) { return FactsOf(format).maxSide; }
