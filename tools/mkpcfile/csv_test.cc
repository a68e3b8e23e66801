// The CSV reader: splitting and quoting, the header's mapping of columns to
// fields, and the checks of each value.

#include "csv.h"

#include <gtest/gtest.h>

namespace mkpcfile {
namespace {

// The order here differs from the headers used in some tests, so a mix-up of column and field
// numbers shows. The lengths 8, 10 and 4 set the limits for the length checks.
PcDefinition three_fields() {
  PcDefinition d;
  d.fields = {{"CITY", 8}, {"NAME", 10}, {"CUSTNO", 4}};
  return d;
}

// Covers both outcomes: lines that split, including empty values and kept blanks, and broken
// quoting, where the result is nullopt and the message gives the number of the value, counted from
// 1, for two of the three errors.
TEST(Csv, SplitsValues) {
  struct Case {
    std::string line;
    std::vector<std::string> values;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {""}},
      {"a,,", {"a", "", ""}},
      {" a , b", {" a ", " b"}},
      {"\"x, y\",\"say \"\"hi\"\"\"", {"x, y", "say \"hi\""}},
      {"\"\",z", {"", "z"}},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(split_csv_line(c.line, message), c.values) << c.line;
  }
  struct Bad {
    std::string line;
    std::string message;
  } bad[] = {
      {"a,\"b", "a quoted value has no closing quote (values cannot span lines)"},
      {"\"a\"b,c", "text after a closing quote, in value 1"},
      {"a,b\"c", "a double quote inside an unquoted value, in value 2 (enclose the value in quotes)"},
  };
  for (const Bad& b : bad) {
    std::string message;
    EXPECT_EQ(split_csv_line(b.line, message), std::nullopt) << b.line;
    EXPECT_EQ(message, b.message) << b.line;
  }
}

// The input mixes CR LF and LF line ends and puts an empty line and a line of blanks between
// records; neither may yield a record.
TEST(Csv, HeaderMapsColumnsToFieldsInAnyOrder) {
  const std::string text =
      "name, custno ,City\r\n"
      "Smith~John,C001,Boston\r\n"
      "\r\n"
      "   \n"
      "\"Doe, Inc.\",,  Lowell\n"
      "ABCDEFGHIJ,1234,\n";  // values as long as their fields
  std::vector<PcRecord> records;
  ASSERT_EQ(parse_records(text, "s.csv", three_fields(), records), std::nullopt);
  // Values are expected in definition order, CITY first, although the header starts with the name.
  // The blanks around custno are dropped, but those before Lowell stay, since trimming applies to
  // the header only.
  std::vector<PcRecord> expected = {
      {"Boston", "Smith~John", "C001"}, {"  Lowell", "Doe, Inc.", ""}, {"", "ABCDEFGHIJ", "1234"}};
  EXPECT_EQ(records, expected);
}

TEST(Csv, WrongRecordsAreReportedWithFileAndLine) {
  const std::string header = "CITY,NAME,CUSTNO\n";
  struct Case {
    const char* label;
    std::string text;
    std::string expected;
  } cases[] = {
      {"empty file", "", "s.csv: no header line naming the fields"},
      {"unknown column", "CITY,NAME,CUST\n",
       "s.csv:1: the header names CUST, which is not a field of the definition"},
      {"column twice", "CITY,NAME,city\n", "s.csv:1: the header names city twice"},
      {"missing column", "CITY,NAME\n", "s.csv:1: the header does not name the field CUSTNO"},
      {"too few values", header + "\na,b\n", "s.csv:3: this record has 2 values, the header 3"},
      {"too many values", header + "a,b,c,d\n", "s.csv:2: this record has 4 values, the header 3"},
      {"value too long", header + "Lowell,Smith~John,12345\n",
       "s.csv:2: the value of CUSTNO is 5 bytes long, more than the field's 4"},
      {"tab", header + "a,b\tc,d\n", "s.csv:2: the value of NAME holds a control character"},
      {"broken quote", header + "a,\"b,c\n",
       "s.csv:2: a quoted value has no closing quote (values cannot span lines)"},
      {"deleted mark", header + "/Boston,b,c\n",
       "s.csv:2: the value of CITY begins with '/', which in the first field would mark the index "
       "entry as deleted"},
      {"trailer mark", header + "\\Boston,b,c\n",
       "s.csv:2: the value of CITY begins with '\\', which in the first field would mark the index "
       "entry as the end of the index"},
  };
  for (const Case& c : cases) {
    std::vector<PcRecord> records;
    std::optional<InputError> error = parse_records(c.text, "s.csv", three_fields(), records);
    ASSERT_TRUE(error.has_value()) << c.label;
    EXPECT_EQ(describe(*error), c.expected) << c.label;
  }
  // Only the first field's key is the entry's mark.
  std::vector<PcRecord> records;
  // The same characters that are refused in CITY must pass in NAME and CUSTNO.
  EXPECT_EQ(parse_records(header + "a,/b,\\c\n", "s.csv", three_fields(), records), std::nullopt);
}

TEST(Csv, OtherDelimiters) {
  PcDefinition d;
  d.fields = {{"A", 4}, {"B", 4}};
  std::vector<PcRecord> records;
  // With the semicolon as delimiter, the comma in 1,5 is ordinary text and needs no quotes, while
  // x;y does. The last line, a lone semicolon, is a record of two empty values.
  ASSERT_EQ(parse_records("A;B\n1,5;\"x;y\"\n;\n", "s.csv", d, records, {';', 437}), std::nullopt);
  EXPECT_EQ(records, (std::vector<PcRecord>{{"1,5", "x;y"}, {"", ""}}));
  // With the tab as the delimiter a line of tabs is a record of empty values.
  ASSERT_EQ(parse_records("A\tB\n a\tb \n\t\n  \n", "s.csv", d, records, {'\t', 437}), std::nullopt);
  // Blanks next to a tab stay part of the value, as in " a" and "b ". The line of two blanks is
  // still skipped, so two records remain.
  EXPECT_EQ(records, (std::vector<PcRecord>{{" a", "b "}, {"", ""}}));
  // Under the semicolon, the header A,B is a single column name, so the error quotes it whole.
  std::optional<InputError> error = parse_records("A,B\nxy,\n", "s.csv", d, records, {';', 437});
  ASSERT_TRUE(error);
  EXPECT_EQ(describe(*error), "s.csv:1: the header names A,B, which is not a field of the definition");
}

// Every value that csv_field writes, split_csv_line reads back the same.
TEST(Csv, FieldsReadBack) {
  struct Case {
    std::string value;
    bool only_field;
    std::string field;
  };
  const Case cases[] = {
      {"plain", false, "plain"},
      {"", false, ""},
      {"", true, "\"\""},
      {"a,b", false, "\"a,b\""},
      {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {"  625.59", false, "\"  625.59\""},
      {"x ", false, "\"x \""},
      {"Bront\x89", false, "Bront\x89"},
      {"a;b", false, "a;b"},
  };
  // The exact text is compared for the comma only, because quoting depends on the delimiter: a;b
  // is plain under the comma but quoted under the semicolon. For the others, reading back the same
  // value is what counts.
  for (char delimiter : {',', ';', '\t'}) {
    for (const Case& c : cases) {
      const std::string field = csv_field(c.value, delimiter, c.only_field);
      if (delimiter == ',') {
        EXPECT_EQ(field, c.field) << c.value;
      }
      std::string message;
      // Writing the field twice tests it both before a delimiter and at the end of the line. A
      // value marked only_field must stand alone.
      std::string line = c.only_field ? field : field + delimiter + field;
      std::vector<std::string> expected =
          c.only_field ? std::vector<std::string>{c.value} : std::vector<std::string>{c.value, c.value};
      EXPECT_EQ(split_csv_line(line, message, delimiter), expected) << c.value << " " << int(delimiter);
    }
  }
  EXPECT_EQ(csv_field("a;b", ';'), "\"a;b\"");
}

TEST(Csv, AtMost65535Records) {
  PcDefinition d;
  d.fields = {{"N", 1}};
  std::string text = "N\n";
  for (int i = 0; i < 65535; ++i) text += "x\n";
  std::vector<PcRecord> records;
  ASSERT_EQ(parse_records(text, "s.csv", d, records), std::nullopt);
  EXPECT_EQ(records.size(), 65535u);
  text += "y\n";
  std::optional<InputError> error = parse_records(text, "s.csv", d, records);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(describe(*error), "s.csv:65537: more than 65535 records");
}

}  // namespace

}  // namespace mkpcfile
