// CSV quoting and JSON escaping, byte for byte.

#include "writer/export_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExportFormatTest, CsvFieldQuotedOnlyWhenItMustBe) {
  struct Case {
    const char* label;
    std::string in;
    std::string out;
  };
  // Each of the four quoting bytes has a case, next to blanks, semicolon, tab and high bytes,
  // which must not cause quoting. A lone quote becomes four: the enclosing pair and the doubled
  // one inside.
  const Case cases[] = {
      {"plain", "Smith", "Smith"},
      {"empty", "", ""},
      {"inner blanks", "John  Smith", "John  Smith"},
      {"comma", "Smith, John", "\"Smith, John\""},
      {"quote doubled", "5\" disk", "\"5\"\" disk\""},
      {"only a quote", "\"", "\"\"\"\""},
      {"line feed", "a\nb", "\"a\nb\""},
      {"carriage return", "a\rb", "\"a\rb\""},
      {"semicolon and tab stay", "a;b\tc", "a;b\tc"},
      {"UTF-8 as it is", "Bront\xC3\xAB", "Bront\xC3\xAB"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_csv_field(out, c.in);
    // The label names the failing case, since all of them share this one line.
    EXPECT_EQ(out, c.out) << c.label;
  }
}

// A row's end: only a row of one empty field needs its quotes.
TEST(ExportFormatTest, CsvRowEnds) {
  struct Case {
    const char* label;
    std::string row;
    size_t columns;
    std::string out;
  };
  // The rows are given as already joined, so the column count is what tells one empty field from a
  // row with no fields; "," with 2 columns shows that separators alone need no quotes.
  const Case cases[] = {
      {"three fields", "a,b,c", 3, "a,b,c\n"},
      {"empty fields between", ",x,", 3, ",x,\n"},
      {"only field empty", "", 1, "\"\"\n"},
      {"only field set", "x", 1, "x\n"},
      {"two empty fields", ",", 2, ",\n"},
  };
  for (const Case& c : cases) {
    // end_csv_row changes its row in place, so it works on a copy of the const case.
    std::string row = c.row;
    end_csv_row(row, c.columns);
    EXPECT_EQ(row, c.out) << c.label;
  }
}

TEST(ExportFormatTest, JsonStringEscapes) {
  struct Case {
    const char* label;
    std::string in;
    std::string out;
  };
  // DEL is 127, above the limit of 32, and so stays as it is, like the bytes of a UTF-8 sequence.
  // The control bytes 1, 27 and 31 have no short escape and take the hex form.
  const Case cases[] = {
      {"plain", "abc", "\"abc\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other control bytes in lower-case hex", std::string("\x01\x1b\x1f", 3),
       "\"\\u0001\\u001b\\u001f\""},
      {"blank, slash and DEL stay", " /\x7f", "\" /\x7f\""},
      {"UTF-8 as it is", "\xE2\x94\x82x", "\"\xE2\x94\x82x\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.out) << c.label;
  }
}

}  // namespace
