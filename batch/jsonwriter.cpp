/*
 * Appends JSON to a string as calls arrive, placing the commas itself. A stack holds one flag per
 * open container, telling whether it has an entry yet, and a separate flag marks that a key awaits
 * its value. Values and keys pass through BeforeValue, which reads and updates both. Nesting is
 * not checked: each End call needs its matching Begin, and each key in an object one value after
 * it.
 */
#include "batch/jsonwriter.h"

#include <charconv>
#include <cmath>

namespace {

// The length of the well-formed UTF-8 character that starts at `at`; 0 when
// its first byte starts none.
std::size_t CharacterLength(std::string_view bytes, std::size_t at) {
  // Past the end this reads as 0, which is no continuation byte, so a character cut short gives
  // length 0.
  const auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i])
                                 : 0;
  };
  const auto continues = [&](std::size_t i) {
    return (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return 1;
  // 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF)
    return continues(1) ? 2 : 0;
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

} // namespace

JsonWriter &JsonWriter::BeginObject() {
  BeforeValue();
  text += '{';
  holdsValue.push_back(false);
  return *this;
}

JsonWriter &JsonWriter::EndObject() {
  text += '}';
  holdsValue.pop_back();
  return *this;
}

JsonWriter &JsonWriter::BeginArray() {
  BeforeValue();
  text += '[';
  holdsValue.push_back(false);
  return *this;
}

JsonWriter &JsonWriter::EndArray() {
  text += ']';
  holdsValue.pop_back();
  return *this;
}

JsonWriter &JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Quoted(key);
  text += ':';
  afterKey = true;
  return *this;
}

JsonWriter &JsonWriter::String(std::string_view value) {
  BeforeValue();
  Quoted(value);
  return *this;
}

JsonWriter &JsonWriter::Number(double value) {
  // JSON has no infinity or NaN. Null() calls BeforeValue itself, so this must come before the
  // call below.
  if (!std::isfinite(value))
    return Null();
  BeforeValue();
  char digits[32];
  // Without a precision, to_chars gives the shortest digits that read back as the same double,
  // whatever the locale.
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, error == std::errc() ? end : digits);
  return *this;
}

JsonWriter &JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  text += std::to_string(value);
  return *this;
}

JsonWriter &JsonWriter::Bool(bool value) {
  BeforeValue();
  text += value ? "true" : "false";
  return *this;
}

JsonWriter &JsonWriter::Null() {
  BeforeValue();
  text += "null";
  return *this;
}

void JsonWriter::BeforeValue() {
  // The key has already written any comma and marked the container: in {"a":1,"b":2} the comma
  // comes from Key("b"), not from the 2.
  if (afterKey) {
    afterKey = false;
    return;
  }
  if (holdsValue.empty())
    return;
  if (holdsValue.back())
    text += ',';
  holdsValue.back() = true;
}

void JsonWriter::Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += '"';
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = CharacterLength(bytes, at);
    if (length == 0) {
      // U+FFFD stands in for one bad byte, and reading resumes at the next: E2 82 41 gives two of
      // them and then A.
      text += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      text += "\\u00";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    } else {
      text.append(bytes.substr(at, length));
    }
    at += length;
  }
  text += '"';
}
