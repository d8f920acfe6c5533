#include "platform/quotedname.h"

#include <cstddef>

namespace {

// The length of the character that starts at `at` when it is printable
// UTF-8; 0 when its first byte must be escaped. C1 controls are the only
// two-byte characters below U+00A0.
std::size_t PrintableLength(std::string_view name, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < name.size() ? static_cast<unsigned char>(name[at + i]) : 0;
  };
  const auto continues = [&](std::size_t i) {
    return (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    return continues(1) && !(lead == 0xC2 && byte(1) < 0xA0) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // Neither overlong forms nor the UTF-16 surrogates.
    const bool valid =
        (lead != 0xE0 || byte(1) >= 0xA0) && (lead != 0xED || byte(1) < 0xA0);
    return valid && continues(1) && continues(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // Nothing overlong, nothing above U+10FFFF.
    const bool valid =
        (lead != 0xF0 || byte(1) >= 0x90) && (lead != 0xF4 || byte(1) < 0x90);
    return valid && continues(1) && continues(2) && continues(3) ? 4 : 0;
  }
  return 0;
}

void AppendEscaped(std::string &out, unsigned char byte) {
  // clang-format off
  switch (byte) {
  case '\a': out += "\\a"; return;
  case '\b': out += "\\b"; return;
  case '\t': out += "\\t"; return;
  case '\n': out += "\\n"; return;
  case '\v': out += "\\v"; return;
  case '\f': out += "\\f"; return;
  case '\r': out += "\\r"; return;
  }
  // clang-format on
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string QuotedName(std::string_view name) {
  bool plain = true;
  for (std::size_t at = 0; at < name.size() && plain;) {
    const std::size_t length = PrintableLength(name, at);
    plain = length > 0;
    at += length;
  }
  if (plain)
    return std::string(name);

  // Printable text goes in '...', in which only ' itself needs care; the
  // rest in $'...', the shell's quoting with backslash escapes.
  enum Quote { kNone, kPlain, kEscaped };
  Quote open = kNone;
  std::string out;
  const auto enter = [&](Quote quote) {
    if (open == quote)
      return;
    if (open != kNone)
      out += '\'';
    if (quote == kEscaped)
      out += '$';
    if (quote != kNone)
      out += '\'';
    open = quote;
  };
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = PrintableLength(name, at);
    if (length == 0) {
      enter(kEscaped);
      AppendEscaped(out, static_cast<unsigned char>(name[at++]));
    } else if (name[at] == '\'') {
      enter(kNone);
      out += "\\'";
      ++at;
    } else {
      enter(kPlain);
      out.append(name.substr(at, length));
      at += length;
    }
  }
  enter(kNone);
  return out;
}
