#include "batch/jsonwriter.h"

#include "tests/support/batchfoldertest.h"
#include "tests/support/pythonjson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using JsonWriterTest = BatchFolderTest;

// Whatever bytes a string holds, the text is JSON that Python reads back
// as the same characters, every byte that is not UTF-8 as U+FFFD; numbers
// keep their value exactly, and those JSON has none for are null.
TEST_F(JsonWriterTest, AnyBytesAndNumbersGiveJsonThatReadsBack) {
  const struct {
    std::string bytes;
    const char *characters;
  } cases[] = {
      {"plain", "70 6c 61 69 6e"},
      {"\"\\/", "22 5c 2f"},
      {"\t\n\r\x01\x1f\x7f", "9 a d 1 1f 7f"},
      {std::string("nul\0byte", 8), "6e 75 6c 0 62 79 74 65"},
      {"\xC3\xA9\xE2\x82\xAC", "e9 20ac"},
      {"\xF0\x9F\x98\x80\xEF\xBF\xBF", "1f600 ffff"},
      // A C1 control is a character of its own.
      {"a\xC2\x9F"
       "b",
       "61 9f 62"},
      // Bytes that are not UTF-8: each one alone, within a name.
      {"\xFF", "fffd"},
      {"\x80x", "fffd 78"},
      {"\xC0\x80", "fffd fffd"},
      {"\xED\xA0\x80", "fffd fffd fffd"},
      {"x\xE2\x82", "78 fffd fffd"},
      {"\xF4\x90\x80\x80", "fffd fffd fffd fffd"},
      {"\xE2\x28\xA1", "fffd 28 fffd"},
  };
  JsonWriter strings;
  strings.BeginArray();
  for (const auto &c : cases)
    strings.String(c.bytes);
  strings.EndArray();

  JsonWriter numbers;
  numbers.BeginObject();
  numbers.Key("low").Integer(std::numeric_limits<std::int64_t>::min());
  numbers.Key("third").Number(1.0 / 3);
  numbers.Key("tiny").Number(5e-324);
  numbers.Key("big").Number(1e300);
  numbers.Key("minus zero").Number(-0.0);
  numbers.Key("nan").Number(std::numeric_limits<double>::quiet_NaN());
  numbers.Key("infinite").Number(-std::numeric_limits<double>::infinity());
  numbers.Key("flags").BeginArray().Bool(true).Bool(false).Null().EndArray();
  numbers.Key("nested").BeginObject();
  numbers.Key("empty").BeginArray().EndArray();
  numbers.Key("\x01key\xFF").BeginObject().EndObject();
  numbers.EndObject();
  numbers.EndObject();
  ASSERT_EQ(numbers.Text().find('\n'), std::string::npos);

  ASSERT_TRUE(WriteBytes(Path("out.jsonl"),
                         strings.Text() + "\n" + numbers.Text() + "\n"));
  const std::string read = PythonOnJsonLines(
      folder, Path("out.jsonl"),
      "for s in lines[0]:\n"
      "    print(' '.join('%x' % ord(c) for c in s))\n"
      "print(json.dumps(lines[1], sort_keys=True))\n"
      "print(lines[1]['third'] == 1 / 3, lines[1]['tiny'] == 5e-324)\n");
  std::string expected;
  for (const auto &c : cases)
    expected += std::string(c.characters) + "\n";
  expected += "{\"big\": 1e+300, \"flags\": [true, false, null], "
              "\"infinite\": null, \"low\": -9223372036854775808, "
              "\"minus zero\": 0, \"nan\": null, \"nested\": {\"\\u0001key"
              "\\ufffd\": {}, \"empty\": []}, \"third\": 0.3333333333333333, "
              "\"tiny\": 5e-324}\n"
              "True True\n";
  EXPECT_EQ(read, expected);
}

} // namespace
