#ifndef BATCH_JSONWRITER_H
#define BATCH_JSONWRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes one JSON value, with the objects and arrays nested in it, as one
// line of text. Strings are taken as bytes: quotes, backslashes and control
// characters are escaped, and every byte that is not part of well-formed
// UTF-8 becomes U+FFFD, so that the text is valid JSON whatever a file name
// holds. A number that is not finite is written as null.
class JsonWriter {
public:
  JsonWriter &BeginObject();
  JsonWriter &EndObject();
  JsonWriter &BeginArray();
  JsonWriter &EndArray();
  // The key of the next value in an object.
  JsonWriter &Key(std::string_view key);
  JsonWriter &String(std::string_view text);
  JsonWriter &Number(double value);
  JsonWriter &Integer(std::int64_t value);
  JsonWriter &Bool(bool value);
  JsonWriter &Null();

  const std::string &Text() const { return text; }

private:
  // The comma before any value but the first of its object or array.
  void BeforeValue();
  void Quoted(std::string_view bytes);

  std::string text;
  // For each open object or array, whether it holds a value yet.
  std::vector<bool> holdsValue;
  bool afterKey = false;
};

#endif
