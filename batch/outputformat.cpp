/*
 * Answers questions about output formats by looking through the table of writers, so names,
 * extensions and limits come from its rows. Searches go in table order and the first match wins.
 * The lists for messages are built from the same rows, which keeps them in step with what is
 * accepted.
 */
#include "batch/outputformat.h"

#include "batch/writertable.h"

#include <strings.h>
#include <vector>

namespace {

// `b` may be null, as an unused extension slot is. Sizes are compared first, so that "jp" does not
// match "jpg" and the view, which need not end in a zero byte, is not read past its end.
bool SameIgnoringCase(std::string_view a, const char *b) {
  return b && a.size() == std::string_view(b).size() &&
         strncasecmp(a.data(), b, a.size()) == 0;
}

// "a, b or c".
std::string Listed(const std::vector<std::string> &words) {
  std::string list;
  // The last word gets " or " before it and the middle ones a comma: three words give "a, b or c",
  // two give "a or b", one stands alone.
  for (std::size_t i = 0; i < words.size(); ++i)
    list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return list;
}

} // namespace

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  for (const WriterInfo &writer : Writers()) {
    if (SameIgnoringCase(name, writer.formatName))
      return writer.format;
    for (const char *extension : writer.extensions)
      if (SameIgnoringCase(name, extension))
        return writer.format;
  }
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: "shots.v2/left" has no extension.
  if (dot == std::string_view::npos ||
      (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  const std::string_view extension = path.substr(dot + 1);
  for (const WriterInfo &writer : Writers())
    for (const char *known : writer.extensions)
      if (SameIgnoringCase(extension, known))
        return writer.format;
  return std::nullopt;
}

std::string ExtensionOf(OutputFormat format) {
  // Each row's first extension must be set, since it is the one given to new files.
  return std::string(".") + WriterOf(format).extensions[0];
}

const char *NameOf(OutputFormat format) { return WriterOf(format).name; }

std::string NameWithArticle(OutputFormat format) {
  const char *name = NameOf(format);
  // Only names said with a vowel at the start need "an"; M is said "em".
  return std::string(name[0] == 'M' ? "an " : "a ") + name;
}

std::int64_t MaxSideOf(OutputFormat format) { return WriterOf(format).maxSide; }

bool EncodesJpeg(OutputFormat format) {
  return format == OutputFormat::kJpeg || format == OutputFormat::kMpo ||
         format == OutputFormat::kJps;
}

std::string FormatNames() {
  std::vector<std::string> names;
  for (const WriterInfo &writer : Writers())
    names.emplace_back(writer.formatName);
  return Listed(names);
}

std::string ExtensionNames() {
  std::vector<std::string> names;
  for (const WriterInfo &writer : Writers())
    for (const char *extension : writer.extensions)
      if (extension)
        names.push_back(std::string(".") + extension);
  return Listed(names);
}
